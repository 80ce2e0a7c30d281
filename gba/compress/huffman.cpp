#include "gba/compress/huffman.h"

#include "gba/compress/compression.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <queue>
#include <tuple>

namespace gba {

namespace {

struct Node {
    std::array<int, 2> child{-1, -1}; // both -1 for a data node
    std::uint8_t value = 0;
    bool isData() const { return child[0] < 0; }
};

struct Tree {
    std::vector<Node> nodes;
    int root = -1;
};

struct Code {
    std::uint64_t bits = 0; // the path from the root, first step highest
    unsigned length = 0;
};

constexpr unsigned MaxCodeLength = 64;
constexpr std::size_t MaxOffset = 63;

// A Huffman tree over the values with a nonzero count. Ties are broken by the
// order the nodes were made in, so the tree is the same on every run. A code
// needs two data nodes at least: a lone value gets a partner that never occurs.
Tree buildHuffmanTree(const std::vector<std::uint64_t> &counts)
{
    Tree tree;
    using Entry = std::tuple<std::uint64_t, int>; // count, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        if (counts[value] == 0)
            continue;
        tree.nodes.push_back(Node{{-1, -1}, std::uint8_t(value)});
        queue.emplace(counts[value], int(tree.nodes.size() - 1));
    }
    while (queue.size() < 2) {
        const std::uint8_t value = tree.nodes.empty() ? 0 : std::uint8_t(tree.nodes.front().value ^ 1);
        tree.nodes.push_back(Node{{-1, -1}, value});
        queue.emplace(0, int(tree.nodes.size() - 1));
    }
    while (queue.size() > 1) {
        const auto [count0, node0] = queue.top();
        queue.pop();
        const auto [count1, node1] = queue.top();
        queue.pop();
        tree.nodes.push_back(Node{{node0, node1}, 0});
        queue.emplace(count0 + count1, int(tree.nodes.size() - 1));
    }
    tree.root = std::get<1>(queue.top());
    return tree;
}

int addBalanced(Tree &tree, const std::vector<std::uint8_t> &symbols, std::size_t first, std::size_t count)
{
    if (count == 1) {
        tree.nodes.push_back(Node{{-1, -1}, symbols[first]});
    } else {
        const int child0 = addBalanced(tree, symbols, first, count / 2);
        const int child1 = addBalanced(tree, symbols, first + count / 2, count - count / 2);
        tree.nodes.push_back(Node{{child0, child1}, 0});
    }
    return int(tree.nodes.size() - 1);
}

Tree buildBalancedTree(const std::vector<std::uint8_t> &symbols)
{
    Tree tree;
    tree.root = addBalanced(tree, symbols, 0, symbols.size());
    return tree;
}

// The table places nodes in pairs: the size byte and the root form pair 0, and
// every inner node's children form a later pair at most 64 pairs on (offset
// 63). Pairs are placed one at a time, each holding the children of a node
// already placed and still waiting for them. Taking the waiting nodes in order
// (breadth first) fails on wide trees: a level of 128 inner nodes, as a tree of
// 256 equally frequent values has, puts the last children 127 pairs on. So the
// newest waiting node goes first (depth first, which keeps few nodes waiting,
// since the pairs of data nodes end their branch), unless the oldest one has
// no more slack than there are nodes waiting: then it goes first. This placed
// every tree we tried, balanced ones of 2 to 256 values included; should it
// fail, the caller falls back to a balanced tree, which the tests place for
// every number of values.
std::vector<std::uint8_t> layOutTable(const Tree &tree)
{
    struct Waiting {
        int node;
        std::size_t pair;  // the pair the node sits in
        std::size_t index; // its byte in the table
    };
    const std::size_t nodeCount = tree.nodes.size();
    std::vector<std::uint8_t> table(1 + nodeCount, 0);
    std::vector<Waiting> waiting;
    if (!tree.nodes[std::size_t(tree.root)].isData())
        waiting.push_back({tree.root, 0, 1});
    for (std::size_t pair = 1; !waiting.empty(); ++pair) {
        const Waiting &oldest = waiting.front();
        const std::size_t slack = oldest.pair + MaxOffset + 1 - pair;
        const bool urgent = slack < waiting.size() + 1;
        const auto taken = urgent ? waiting.begin() : waiting.end() - 1;
        const Waiting parent = *taken;
        waiting.erase(taken);
        const std::size_t offset = pair - parent.pair - 1;
        if (offset > MaxOffset || 2 * pair + 1 >= table.size())
            return {};
        const Node &node = tree.nodes[std::size_t(parent.node)];
        std::uint8_t byte = std::uint8_t(offset);
        for (std::size_t side = 0; side < 2; ++side) {
            const Node &child = tree.nodes[std::size_t(node.child[side])];
            const std::size_t index = 2 * pair + side;
            if (child.isData()) {
                byte |= std::uint8_t(side == 0 ? 0x80 : 0x40);
                table[index] = child.value;
            } else {
                waiting.push_back({node.child[side], pair, index});
            }
        }
        table[parent.index] = byte;
    }
    while (table.size() % 4 != 0)
        table.push_back(0);
    table[0] = std::uint8_t(table.size() / 2 - 1);
    return table;
}

// The code of every value, or false when a path is longer than a Code holds.
bool collectCodes(const Tree &tree, int node, Code code, std::array<Code, 256> &codes)
{
    const Node &here = tree.nodes[std::size_t(node)];
    if (here.isData()) {
        codes[here.value] = code;
        return true;
    }
    if (code.length == MaxCodeLength)
        return false;
    for (std::uint64_t side = 0; side < 2; ++side) {
        if (!collectCodes(tree, here.child[side], Code{code.bits << 1 | side, code.length + 1}, codes))
            return false;
    }
    return true;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t> &out) : m_out(out) {}
    void write(const Code &code)
    {
        for (unsigned i = code.length; i-- > 0;) {
            m_word |= std::uint32_t((code.bits >> i) & 1) << (31 - m_used);
            if (++m_used == 32)
                flush();
        }
    }
    void finish()
    {
        if (m_used != 0)
            flush();
    }

private:
    void flush()
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_out.push_back(std::uint8_t(m_word >> shift));
        m_word = 0;
        m_used = 0;
    }
    std::vector<std::uint8_t> &m_out;
    std::uint32_t m_word = 0;
    unsigned m_used = 0;
};

} // namespace

namespace detail {

std::vector<std::uint8_t> balancedHuffmanTable(const std::vector<std::uint8_t> &symbols)
{
    if (symbols.size() < 2)
        return {};
    return layOutTable(buildBalancedTree(symbols));
}

} // namespace detail

std::optional<std::vector<std::uint8_t>> encodeHuffman(std::span<const std::uint8_t> data, int bits,
                                                       mason::Error *error)
{
    if (bits != 4 && bits != 8) {
        mason::fail(error, "Huffman data has 4 or 8 bits per value, not " + std::to_string(bits));
        return std::nullopt;
    }
    if (!detail::checkInputSize(data.size(), error))
        return std::nullopt;
    std::vector<std::uint64_t> counts(std::size_t(1) << bits, 0);
    for (std::uint8_t byte : data) {
        if (bits == 4) {
            ++counts[byte & 0x0F];
            ++counts[byte >> 4];
        } else {
            ++counts[byte];
        }
    }
    Tree tree = buildHuffmanTree(counts);
    std::array<Code, 256> codes{};
    std::vector<std::uint8_t> table;
    if (collectCodes(tree, tree.root, {}, codes))
        table = layOutTable(tree);
    if (table.empty()) {
        std::vector<std::uint8_t> symbols;
        for (const Node &node : tree.nodes) {
            if (node.isData())
                symbols.push_back(node.value);
        }
        std::sort(symbols.begin(), symbols.end());
        tree = buildBalancedTree(symbols);
        codes = {};
        collectCodes(tree, tree.root, {}, codes);
        table = layOutTable(tree);
    }
    if (table.empty()) {
        // Not reached: the tests place the balanced tree of every number of values.
        mason::fail(error, "the Huffman tree does not fit the console's table layout");
        return std::nullopt;
    }

    std::vector<std::uint8_t> stream = detail::startStream(bits == 4 ? Huff4Type : Huff8Type, data.size());
    stream.insert(stream.end(), table.begin(), table.end());
    BitWriter writer(stream);
    for (std::uint8_t byte : data) {
        if (bits == 4) {
            writer.write(codes[byte & 0x0F]);
            writer.write(codes[byte >> 4]);
        } else {
            writer.write(codes[byte]);
        }
    }
    writer.finish();
    return stream;
}

} // namespace gba
