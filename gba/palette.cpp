/*
 * Packs tile colour sets into palette banks and reads fixed palettes from files or pictures.
 * packPalettes drops empty and duplicate sets and any set contained in another, then hands the
 * rest to Packer. Packer's run passes one list of banks through greedy, mergeBanks, relocate,
 * overloadAndRemove and, for small inputs, exactSearch, each stage improving what the previous
 * left. The results are then mapped back to every input set, with banks ordered by first use. The
 * Bank helpers walk a set and a bank's colours together in one pass, so every ColourSet must be
 * ascending and distinct.
 */
#include "gba/palette.h"

#include "common/text.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <utility>

namespace gba {

namespace {

// The colours of a bank with the number of its sets that use each, so that a
// set can be taken out again.
struct Bank {
    // Each colour appears once, with the number of member sets that use it; removeSet erases
    // entries whose count falls to zero, so no entry keeps a zero count.
    std::vector<std::pair<Colour, int>> counts; // ascending by colour
    std::vector<int> members;                   // indices of the sets it holds

    // The number of distinct colours; this is what is compared against the capacity.
    int size() const { return static_cast<int>(counts.size()); }
};

// How many colours of `set` the bank lacks.
int missingColours(const Bank &bank, const ColourSet &set)
{
    // Both lists are ascending, so the bank iterator only moves forward. Example: bank {1,3,5} and
    // set {3,4}: 3 is found, 4 is passed over at 5, so 1 is missing.
    int missing = 0;
    auto it = bank.counts.begin();
    for (const Colour colour : set) {
        while (it != bank.counts.end() && it->first < colour)
            ++it;
        if (it == bank.counts.end() || it->first != colour)
            ++missing;
    }
    return missing;
}

// How many colours the bank would lose without `set` (a member).
int ownColours(const Bank &bank, const ColourSet &set)
{
    // A colour whose count is 1 is used by `set` alone, because `set` is a member. Example: counts
    // {1:2, 3:1} and set {1,3}: only 3 counts, so 1.
    int own = 0;
    auto it = bank.counts.begin();
    for (const Colour colour : set) {
        while (it != bank.counts.end() && it->first < colour)
            ++it;
        if (it != bank.counts.end() && it->first == colour && it->second == 1)
            ++own;
    }
    return own;
}

// Builds a new merged list instead of inserting in place, keeping the counts ascending. Shared
// colours gain one use; new colours start at 1. Adding the same set twice counts its colours
// twice.
void addSet(Bank &bank, const ColourSet &set, int member)
{
    std::vector<std::pair<Colour, int>> merged;
    merged.reserve(bank.counts.size() + set.size());
    auto it = bank.counts.begin();
    for (const Colour colour : set) {
        while (it != bank.counts.end() && it->first < colour)
            merged.push_back(*it++);
        if (it != bank.counts.end() && it->first == colour)
            merged.emplace_back(colour, (it++)->second + 1);
        else
            merged.emplace_back(colour, 1);
    }
    merged.insert(merged.end(), it, bank.counts.end());
    bank.counts = std::move(merged);
    bank.members.push_back(member);
}

// `member` must be in `members`, and `set` must be the one it was added with, or the counts drift.
void removeSet(Bank &bank, const ColourSet &set, int member)
{
    auto it = bank.counts.begin();
    for (const Colour colour : set) {
        while (it != bank.counts.end() && it->first < colour)
            ++it;
        if (it != bank.counts.end() && it->first == colour)
            --it->second;
    }
    bank.counts.erase(std::remove_if(bank.counts.begin(), bank.counts.end(),
                                     [](const std::pair<Colour, int> &entry) { return entry.second == 0; }),
                      bank.counts.end());
    bank.members.erase(std::find(bank.members.begin(), bank.members.end(), member));
}

ColourSet coloursOf(const Bank &bank)
{
    ColourSet colours;
    colours.reserve(bank.counts.size());
    for (const auto &entry : bank.counts)
        colours.push_back(entry.first);
    return colours;
}

// std::includes needs both ranges sorted, which ColourSet guarantees.
bool isSubset(const ColourSet &small, const ColourSet &large)
{
    return std::includes(large.begin(), large.end(), small.begin(), small.end());
}

// Counts common colours in a merge walk. Example: {1,2,3} and {2,3,4} share 2, so 3+3-2 = 4.
int unionSize(const ColourSet &a, const ColourSet &b)
{
    int common = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    return static_cast<int>(a.size() + b.size()) - common;
}

// The bank with room for `set` that shares most colours with it (the fullest
// on a tie), or -1. `skip` is a bank not to consider.
int bestFit(const std::vector<Bank> &banks, const ColourSet &set, int capacity, int skip, int *shared = nullptr)
{
    // bestShared starts at -1, so the first bank with room wins at once. When no bank fits,
    // `*shared` receives -1.
    int best = -1;
    int bestShared = -1;
    int bestSize = -1;
    for (int b = 0; b < static_cast<int>(banks.size()); ++b) {
        if (b == skip)
            continue;
        const int missing = missingColours(banks[static_cast<std::size_t>(b)], set);
        // The bank's colour count after `set` joined it; this must stay within the capacity.
        const int after = banks[static_cast<std::size_t>(b)].size() + missing;
        if (after > capacity)
            continue;
        const int common = static_cast<int>(set.size()) - missing;
        if (common > bestShared || (common == bestShared && after > bestSize)) {
            best = b;
            bestShared = common;
            bestSize = after;
        }
    }
    if (shared)
        *shared = bestShared;
    return best;
}

// Holds a reference to the sets, so they must outlive the Packer.
class Packer {
public:
    Packer(const std::vector<ColourSet> &sets, int capacity) : m_sets(sets), m_capacity(capacity) {}

    // The stages run in this order because each takes the previous stage's banks as its starting
    // point.
    std::vector<Bank> run()
    {
        std::vector<Bank> banks = greedy();
        mergeBanks(banks);
        relocate(banks);
        overloadAndRemove(banks);
        if (m_sets.size() <= ExactSearchSets)
            exactSearch(banks);
        return banks;
    }

private:
    // Exact search is tried for this many sets at most, within a node budget.
    static constexpr std::size_t ExactSearchSets = 24;
    // The depth-first search stops after this many nodes and keeps the best it found.
    static constexpr long ExactSearchNodes = 2'000'000;
    // Banks opened for sets that share no colour with any bank; past this
    // number a set goes where it fits best, so that the pair merging below
    // stays cheap.
    static constexpr std::size_t OpenBankLimit = 64;
    // Moves allowed per tryEmpty call, and victims tried per round of overloadAndRemove.
    static constexpr int OverloadSteps = 4000;
    static constexpr int OverloadAttempts = 12;

    // Sets are placed in input order. A new bank is opened when no bank has room, or when the best
    // fit shares no colour and fewer than 64 banks exist. Each set holds at most the capacity, so
    // a new bank always fits it.
    std::vector<Bank> greedy()
    {
        std::vector<Bank> banks;
        for (int s = 0; s < static_cast<int>(m_sets.size()); ++s) {
            const ColourSet &set = m_sets[static_cast<std::size_t>(s)];
            int shared = 0;
            const int b = bestFit(banks, set, m_capacity, -1, &shared);
            if (b < 0 || (shared == 0 && banks.size() < OpenBankLimit)) {
                banks.emplace_back();
                addSet(banks.back(), set, s);
            } else {
                addSet(banks[static_cast<std::size_t>(b)], set, s);
            }
        }
        return banks;
    }

    // Joins pairs of banks that fit in one, those sharing most colours first.
    void mergeBanks(std::vector<Bank> &banks) const
    {
        // Colour lists are rebuilt after every merge, because a merge changes one bank and removes
        // another. The loop ends when no pair fits together.
        for (;;) {
            int bestA = -1;
            int bestB = -1;
            int bestShared = -1;
            int bestUnion = -1;
            std::vector<ColourSet> colours;
            for (const Bank &bank : banks)
                colours.push_back(coloursOf(bank));
            for (std::size_t a = 0; a < banks.size(); ++a) {
                for (std::size_t b = a + 1; b < banks.size(); ++b) {
                    const int together = unionSize(colours[a], colours[b]);
                    if (together > m_capacity)
                        continue;
                    // The overlap is |A| + |B| - |A∪B|. A tie in shared colours goes to the larger
                    // union.
                    const int shared = static_cast<int>(colours[a].size() + colours[b].size()) - together;
                    if (shared > bestShared || (shared == bestShared && together > bestUnion)) {
                        bestA = static_cast<int>(a);
                        bestB = static_cast<int>(b);
                        bestShared = shared;
                        bestUnion = together;
                    }
                }
            }
            if (bestA < 0)
                return;
            // bestA < bestB, so erasing bestB leaves `into` in place.
            Bank &into = banks[static_cast<std::size_t>(bestA)];
            for (const int member : banks[static_cast<std::size_t>(bestB)].members)
                addSet(into, m_sets[static_cast<std::size_t>(member)], member);
            banks.erase(banks.begin() + bestB);
        }
    }

    // Empties a bank when all its sets fit into the others as they stand.
    void relocate(std::vector<Bank> &banks) const
    {
        // Smallest banks are tried first. Each attempt works on a copy, so a failed attempt leaves
        // `banks` untouched. After a success, the order is rebuilt, because the indices have
        // shifted.
        bool changed = true;
        while (changed && banks.size() > 1) {
            changed = false;
            std::vector<int> order(banks.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&banks](int a, int b) {
                return banks[static_cast<std::size_t>(a)].size() < banks[static_cast<std::size_t>(b)].size();
            });
            for (const int victim : order) {
                std::vector<Bank> trial = banks;
                bool placed = true;
                for (const int member : banks[static_cast<std::size_t>(victim)].members) {
                    const ColourSet &set = m_sets[static_cast<std::size_t>(member)];
                    // The victim is skipped so that its sets cannot go back into it. Indices still
                    // refer to `trial` before the erase below.
                    const int b = bestFit(trial, set, m_capacity, victim);
                    if (b < 0) {
                        placed = false;
                        break;
                    }
                    addSet(trial[static_cast<std::size_t>(b)], set, member);
                }
                if (placed) {
                    trial.erase(trial.begin() + victim);
                    banks = std::move(trial);
                    changed = true;
                    break;
                }
            }
        }
    }

    // Every bank holds at most `capacity` colours, so at least ceil(distinct/capacity) banks are
    // needed. Example: 40 distinct colours with capacity 15 gives (40+14)/15 = 3.
    int lowerBound() const
    {
        ColourSet all;
        for (const ColourSet &set : m_sets)
            all.insert(all.end(), set.begin(), set.end());
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return std::max<int>(1,
                             static_cast<int>((all.size() + static_cast<std::size_t>(m_capacity) - 1)
                                              / static_cast<std::size_t>(m_capacity)));
    }

    // Empties one bank by pouring its sets into the others regardless of room,
    // then moves sets out of overloaded banks, the set that frees most colours
    // first, into the bank it overloads least. Recently moved sets stay put
    // for a while so the search does not cycle.
    bool tryEmpty(std::vector<Bank> &banks, int victim, std::minstd_rand &random) const
    {
        // All moves happen on `work`; `banks` changes only when every bank fits again.
        std::vector<Bank> work = banks;
        // The members are copied before the erase, because a reference would no longer name the
        // victim's bank.
        const std::vector<int> members = work[static_cast<std::size_t>(victim)].members;
        work.erase(work.begin() + victim);
        // Each set goes to the bank missing the fewest of its colours, the first on a tie, with no
        // capacity check. Callers pass only when there are at least two banks, so `work` is never
        // empty here.
        for (const int member : members) {
            const ColourSet &set = m_sets[static_cast<std::size_t>(member)];
            int best = 0;
            int bestMissing = 1 << 30;
            for (int b = 0; b < static_cast<int>(work.size()); ++b) {
                const int missing = missingColours(work[static_cast<std::size_t>(b)], set);
                if (missing < bestMissing) {
                    best = b;
                    bestMissing = missing;
                }
            }
            addSet(work[static_cast<std::size_t>(best)], set, member);
        }
        // Starts far in the past, so every set may move on the first step.
        std::vector<int> movedAt(m_sets.size(), -1000000);
        for (int step = 0; step < OverloadSteps; ++step) {
            std::vector<int> overloaded;
            for (int b = 0; b < static_cast<int>(work.size()); ++b) {
                if (work[static_cast<std::size_t>(b)].size() > m_capacity)
                    overloaded.push_back(b);
            }
            if (overloaded.empty()) {
                banks = std::move(work);
                return true;
            }
            const int from = overloaded[random() % overloaded.size()];
            Bank &source = work[static_cast<std::size_t>(from)];
            // A random tabu length from 5 to 10 steps.
            const int tenure = 5 + static_cast<int>(random() % 6);
            int move = -1;
            int moveFreed = -1;
            for (const int member : source.members) {
                if (step - movedAt[static_cast<std::size_t>(member)] < tenure)
                    continue;
                const int freed = ownColours(source, m_sets[static_cast<std::size_t>(member)]);
                // Ties in freed colours are broken by a coin toss, so equal choices vary between
                // steps.
                if (freed > moveFreed || (freed == moveFreed && random() % 2 == 0)) {
                    move = member;
                    moveFreed = freed;
                }
            }
            // If every member moved too recently, a random one moves anyway, so the step is not
            // wasted.
            if (move < 0)
                move = source.members[random() % source.members.size()];
            const ColourSet &set = m_sets[static_cast<std::size_t>(move)];
            int to = -1;
            int toOverflow = 0;
            int toMissing = 0;
            // The destination is the bank with the least overflow, then the fewest missing
            // colours, with random ties.
            for (int b = 0; b < static_cast<int>(work.size()); ++b) {
                if (b == from)
                    continue;
                const int missing = missingColours(work[static_cast<std::size_t>(b)], set);
                const int overflow = std::max(0, work[static_cast<std::size_t>(b)].size() + missing - m_capacity);
                if (to < 0 || overflow < toOverflow || (overflow == toOverflow && missing < toMissing)
                    || (overflow == toOverflow && missing == toMissing && random() % 2 == 0)) {
                    to = b;
                    toOverflow = overflow;
                    toMissing = missing;
                }
            }
            if (to < 0)
                return false;
            // `from` and `to` differ, and `work` is not resized, so `source` stays valid across
            // both calls.
            removeSet(source, set, move);
            addSet(work[static_cast<std::size_t>(to)], set, move);
            movedAt[static_cast<std::size_t>(move)] = step;
        }
        // The step budget is spent while some bank is still overloaded.
        return false;
    }

    // Repeats while there are more banks than the lower bound. Each round tries to empty up to 12
    // banks, those with the fewest sets first, then the fewest colours. The first round in which
    // no bank can be emptied ends the stage.
    void overloadAndRemove(std::vector<Bank> &banks) const
    {
        // A fixed seed: the same sets give the same banks on every run.
        std::minstd_rand random(0x6BA);
        const int bound = lowerBound();
        while (static_cast<int>(banks.size()) > bound) {
            std::vector<int> order(banks.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&banks](int a, int b) {
                const Bank &x = banks[static_cast<std::size_t>(a)];
                const Bank &y = banks[static_cast<std::size_t>(b)];
                return x.members.size() != y.members.size() ? x.members.size() < y.members.size() : x.size() < y.size();
            });
            bool emptied = false;
            for (std::size_t attempt = 0; attempt < order.size() && attempt < OverloadAttempts && !emptied; ++attempt)
                emptied = tryEmpty(banks, order[attempt], random);
            if (!emptied)
                return;
        }
    }

    // Depth-first search over the bank of each set, largest sets first, that
    // keeps only solutions with fewer banks than the best known.
    void exactSearch(std::vector<Bank> &banks) const
    {
        // The heuristic result already meets the lower bound, so no search can do better.
        if (static_cast<int>(banks.size()) <= lowerBound())
            return;
        std::vector<int> order(m_sets.size());
        std::iota(order.begin(), order.end(), 0);
        // Placing large sets first narrows the choices early.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return m_sets[static_cast<std::size_t>(a)].size() > m_sets[static_cast<std::size_t>(b)].size();
        });
        // bestCount starts at the heuristic's count, so only strictly better packings are
        // recorded. `best` stays empty if none is found.
        SearchState state{order, {}, {}, static_cast<int>(banks.size()), {}, 0, lowerBound()};
        state.assignment.assign(m_sets.size(), -1);
        search(state, 0);
        if (state.best.empty())
            return;
        // Rebuilds full Banks, counts and members, from the best assignment.
        std::vector<Bank> found(static_cast<std::size_t>(state.bestCount));
        for (std::size_t s = 0; s < m_sets.size(); ++s)
            addSet(found[static_cast<std::size_t>(state.best[s])], m_sets[s], static_cast<int>(s));
        banks = std::move(found);
    }

    // `banks` holds the colour unions of the partial packing. `assignment` gives the bank index of
    // each set, -1 while unplaced. `best` and `bestCount` hold the best complete packing so far.
    struct SearchState {
        std::vector<int> order;
        std::vector<ColourSet> banks;
        std::vector<int> assignment;
        int bestCount;
        std::vector<int> best;
        long nodes;
        int bound;
    };

    // Returns true when the search should stop (an optimum at the lower
    // bound, or the node budget spent).
    bool search(SearchState &state, std::size_t depth) const
    {
        if (++state.nodes > ExactSearchNodes)
            return true;
        // A new bank is opened only while the count stays below bestCount, so every leaf reached
        // is a strict improvement.
        if (depth == state.order.size()) {
            state.bestCount = static_cast<int>(state.banks.size());
            state.best = state.assignment;
            return state.bestCount <= state.bound;
        }
        const int s = state.order[depth];
        const ColourSet &set = m_sets[static_cast<std::size_t>(s)];
        // A bank that already holds every colour of the set is never worse
        // than any other choice.
        for (std::size_t b = 0; b < state.banks.size(); ++b) {
            // Returns without trying other banks, because adding to a superset changes nothing.
            if (isSubset(set, state.banks[b])) {
                state.assignment[static_cast<std::size_t>(s)] = static_cast<int>(b);
                return search(state, depth + 1);
            }
        }
        // Each existing bank with room is tried in turn; its colours are restored after the
        // recursive call.
        for (std::size_t b = 0; b < state.banks.size(); ++b) {
            if (unionSize(set, state.banks[b]) > m_capacity)
                continue;
            const ColourSet saved = state.banks[b];
            ColourSet joined;
            std::set_union(saved.begin(), saved.end(), set.begin(), set.end(), std::back_inserter(joined));
            state.banks[b] = std::move(joined);
            state.assignment[static_cast<std::size_t>(s)] = static_cast<int>(b);
            const bool stop = search(state, depth + 1);
            state.banks[b] = saved;
            if (stop)
                return true;
        }
        // A new bank is opened only if the packing could still beat the best.
        if (static_cast<int>(state.banks.size()) + 1 < state.bestCount) {
            state.banks.push_back(set);
            state.assignment[static_cast<std::size_t>(s)] = static_cast<int>(state.banks.size()) - 1;
            const bool stop = search(state, depth + 1);
            state.banks.pop_back();
            if (stop)
                return true;
        }
        return false;
    }

    const std::vector<ColourSet> &m_sets;
    int m_capacity;
};

} // namespace

PalettePacking packPalettes(const std::vector<ColourSet> &sets, int capacity)
{
    // The distinct non-empty sets, in order of first appearance.
    std::map<ColourSet, int> uniqueIndex;
    std::vector<ColourSet> unique;
    std::vector<int> uniqueOf(sets.size(), -1);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].empty())
            continue;
        // When the set was seen before, emplace returns its earlier index.
        auto [it, added] = uniqueIndex.emplace(sets[i], static_cast<int>(unique.size()));
        if (added)
            unique.push_back(sets[i]);
        uniqueOf[i] = it->second;
    }

    // Only sets that are no subset of another need a place: a subset goes
    // wherever its superset goes. Larger sets come first; an index from each
    // colour to the kept sets that hold it keeps the subset test short.
    std::vector<int> bySize(unique.size());
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [&unique](int a, int b) {
        return unique[static_cast<std::size_t>(a)].size() > unique[static_cast<std::size_t>(b)].size();
    });
    std::map<Colour, std::vector<int>> holders;
    std::vector<ColourSet> kept;
    std::vector<int> keptOf(unique.size(), -1);
    // Sets are handled largest first, and equal sets are already merged. So any proper superset of
    // `set` is kept before `set` is examined.
    for (const int u : bySize) {
        const ColourSet &set = unique[static_cast<std::size_t>(u)];
        // A superset must hold every colour of `set`, so it appears in every holder list; only the
        // shortest list needs to be scanned. Sets here are never empty, so `fewest` is set unless
        // a colour is uncovered.
        const std::vector<int> *fewest = nullptr;
        bool uncovered = false;
        for (const Colour colour : set) {
            auto it = holders.find(colour);
            // No kept set holds this colour, so none can contain `set`.
            if (it == holders.end()) {
                uncovered = true;
                break;
            }
            if (!fewest || it->second.size() < fewest->size())
                fewest = &it->second;
        }
        if (!uncovered) {
            for (const int k : *fewest) {
                if (isSubset(set, kept[static_cast<std::size_t>(k)])) {
                    keptOf[static_cast<std::size_t>(u)] = k;
                    break;
                }
            }
        }
        if (keptOf[static_cast<std::size_t>(u)] >= 0)
            continue;
        const int k = static_cast<int>(kept.size());
        kept.push_back(set);
        keptOf[static_cast<std::size_t>(u)] = k;
        for (const Colour colour : set)
            holders[colour].push_back(k);
    }

    // When every set is empty, `kept` is empty and no bank is made: greedy returns nothing and
    // every later stage leaves that unchanged.
    const std::vector<Bank> banks = Packer(kept, capacity).run();

    // Banks in the order of the first set that each holds, so that input
    // order decides the order of banks.
    std::vector<int> bankOfKept(kept.size(), 0);
    for (std::size_t b = 0; b < banks.size(); ++b) {
        for (const int member : banks[b].members)
            bankOfKept[static_cast<std::size_t>(member)] = static_cast<int>(b);
    }
    // rank gives each Packer bank its output position, -1 until its first set is seen, so banks
    // appear in the order of the first input set that uses them.
    std::vector<int> rank(banks.size(), -1);
    PalettePacking packing;
    // Empty input sets keep bank 0.
    packing.bankOfSet.assign(sets.size(), 0);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (uniqueOf[i] < 0)
            continue;
        const int b = bankOfKept[static_cast<std::size_t>(keptOf[static_cast<std::size_t>(uniqueOf[i])])];
        if (rank[static_cast<std::size_t>(b)] < 0) {
            rank[static_cast<std::size_t>(b)] = static_cast<int>(packing.banks.size());
            packing.banks.push_back(coloursOf(banks[static_cast<std::size_t>(b)]));
        }
        packing.bankOfSet[i] = rank[static_cast<std::size_t>(b)];
    }
    return packing;
}

std::optional<std::vector<Colour>> decodePalette(mason::ByteView bytes, mason::Error *error)
{
    // Accepts an even size from 2 to 512 bytes. Example: bytes 0x1F 0x80 form 0x801F, which is
    // masked to 0x001F.
    if (bytes.empty() || bytes.size() % 2 != 0 || bytes.size() > 512) {
        mason::fail(error, mason::concat("a palette file holds 1 to 256 16-bit entries, not ", bytes.size(), " bytes"));
        return std::nullopt;
    }
    std::vector<Colour> colours;
    colours.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        colours.push_back(static_cast<Colour>((bytes[i] | (bytes[i + 1] << 8)) & 0x7FFF));
    return colours;
}

std::optional<std::vector<Colour>> paletteFromPicture(const mason::Image &image, mason::Error *error)
{
    // The product is taken in 64 bits so that it cannot overflow int.
    const std::int64_t count = static_cast<std::int64_t>(image.width) * image.height;
    if (image.isNull() || count > 256 || !holdsItsPixels(image)) {
        mason::fail(error,
                    mason::concat("a palette picture holds 1 to 256 pixels, not ", image.width, 'x', image.height));
        return std::nullopt;
    }
    std::vector<Colour> colours;
    colours.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        if (!image.indexed()) {
            colours.push_back(toColour(image.pixels[i]));
            continue;
        }
        // An index past the table reads as opaque black, as it did when the
        // picture was drawn into RGB.
        const std::uint8_t index = image.indices[i];
        // An index past the colour table gives colour 0.
        colours.push_back(index < image.colours.size() ? toColour(image.colours[index]) : 0);
    }
    return colours;
}

} // namespace gba
