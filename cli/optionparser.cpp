#include "cli/optionparser.h"

#include <algorithm>

namespace mason {

namespace {

// The length of the UTF-8 character that starts with `lead`, so that "-é" is
// one unknown option and not two bytes; a stray byte counts as one.
std::size_t characterLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::string joined(const std::vector<std::string> &parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// "-o, --output <OUTBASE>": how an option stands in its help column.
std::string namesColumn(const CommandOption &option)
{
    std::vector<std::string> dashed;
    for (const std::string &name : option.names)
        dashed.push_back(CommandOption::dashed(name));
    std::string text = joined(dashed, ", ");
    if (!option.valueName.empty())
        text += " <" + option.valueName + '>';
    return text;
}

// The names' column is one wider than the longest entry, and at most 50.
std::size_t columnWidth(const std::vector<std::string> &entries)
{
    std::size_t longest = 0;
    for (const std::string &entry : entries)
        longest = std::max(longest, entry.size());
    return std::min<std::size_t>(50, longest + 1);
}

} // namespace

CommandOption::CommandOption(std::vector<std::string> optionNames, std::string help, std::string value,
                             std::string defaultValue)
    : names(std::move(optionNames)), description(std::move(help)), valueName(std::move(value))
{
    if (!defaultValue.empty())
        defaultValues.push_back(std::move(defaultValue));
}

std::string CommandOption::dashed(const std::string &name)
{
    return (name.size() == 1 ? "-" : "--") + name;
}

void OptionParser::addOption(const CommandOption &option)
{
    m_options.push_back(option);
}

void OptionParser::addOptions(std::initializer_list<const CommandOption *> options)
{
    for (const CommandOption *option : options)
        addOption(*option);
}

void OptionParser::addPositionalArgument(std::string name, std::string description)
{
    m_arguments.push_back({std::move(name), std::move(description)});
}

int OptionParser::indexOf(const std::string &name) const
{
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        const std::vector<std::string> &names = m_options[i].names;
        if (std::find(names.begin(), names.end(), name) != names.end())
            return static_cast<int>(i);
    }
    return -1;
}

bool OptionParser::registerName(const std::string &name)
{
    if (indexOf(name) < 0) {
        m_unknownNames.push_back(name);
        return false;
    }
    m_givenNames.push_back(name);
    return true;
}

// The value of the option `name` given as `argument`: after its '=', or the
// next argument. A switch given a value is an error. `next` is the index of
// the argument after `argument`, moved past a value taken from there.
bool OptionParser::takeValue(const std::string &name, const std::string &argument, std::size_t *next,
                             const std::vector<std::string> &args)
{
    const int index = indexOf(name);
    if (index < 0)
        return true; // reported as unknown already
    const std::size_t assign = argument.find('=');
    if (m_options[static_cast<std::size_t>(index)].valueName.empty()) {
        if (assign == std::string::npos)
            return true;
        m_error = "Unexpected value after '" + argument.substr(0, assign) + "'.";
        return false;
    }
    std::vector<std::string> &values = m_values[static_cast<std::size_t>(index)];
    if (assign != std::string::npos) {
        values.push_back(argument.substr(assign + 1));
        return true;
    }
    if (*next >= args.size()) {
        m_error = "Missing value after '" + argument + "'.";
        return false;
    }
    values.push_back(args[(*next)++]);
    return true;
}

bool OptionParser::parse(const std::vector<std::string> &args)
{
    m_values.assign(m_options.size(), {});
    m_givenNames.clear();
    m_unknownNames.clear();
    m_positional.clear();
    m_error.clear();
    bool ok = true;
    bool onlyPositional = false;
    std::size_t next = 0;
    while (next < args.size()) {
        const std::string &argument = args[next++];
        if (onlyPositional) {
            m_positional.push_back(argument);
        } else if (argument.starts_with("--")) {
            if (argument.size() == 2) {
                onlyPositional = true;
                continue;
            }
            const std::string name = argument.substr(2, argument.find('=', 2) - 2);
            if (!registerName(name) || !takeValue(name, argument, &next, args))
                ok = false;
        } else if (argument.starts_with('-')) {
            // "-" alone names standard input or output.
            if (argument.size() == 1) {
                m_positional.push_back(argument);
                continue;
            }
            // Switches given together; an option with a value takes the
            // rest of the argument (after an '=') or the next argument.
            std::string name;
            bool valueFound = false;
            for (std::size_t at = 1; at < argument.size();) {
                const std::size_t length = characterLength(static_cast<unsigned char>(argument[at]));
                name = argument.substr(at, length);
                at += length;
                if (!registerName(name)) {
                    ok = false;
                    continue;
                }
                const std::size_t index = static_cast<std::size_t>(indexOf(name));
                if (!m_options[index].valueName.empty()) {
                    if (at < argument.size()) {
                        m_values[index].push_back(argument.substr(argument[at] == '=' ? at + 1 : at));
                        valueFound = true;
                    }
                    break;
                }
                if (at < argument.size() && argument[at] == '=')
                    break;
            }
            if (!valueFound && !takeValue(name, argument, &next, args))
                ok = false;
        } else {
            m_positional.push_back(argument);
            if (m_afterPositional == AfterPositional::Positional)
                onlyPositional = true;
        }
    }
    return ok && m_unknownNames.empty();
}

std::string OptionParser::errorText() const
{
    if (!m_error.empty())
        return m_error;
    if (m_unknownNames.size() == 1)
        return "Unknown option '" + m_unknownNames.front() + "'.";
    if (m_unknownNames.size() > 1)
        return "Unknown options: " + joined(m_unknownNames, ", ") + ".";
    return {};
}

bool OptionParser::isSet(const CommandOption &option) const
{
    return std::any_of(option.names.begin(), option.names.end(), [this](const std::string &name) {
        return std::find(m_givenNames.begin(), m_givenNames.end(), name) != m_givenNames.end();
    });
}

std::vector<std::string> OptionParser::values(const CommandOption &option) const
{
    const int index = option.names.empty() ? -1 : indexOf(option.names.front());
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return option.defaultValues;
    const std::vector<std::string> &given = m_values[static_cast<std::size_t>(index)];
    return given.empty() ? m_options[static_cast<std::size_t>(index)].defaultValues : given;
}

std::string OptionParser::value(const CommandOption &option) const
{
    const std::vector<std::string> all = values(option);
    return all.empty() ? std::string() : all.back();
}

std::size_t OptionParser::valueCount(const std::string &name) const
{
    const int index = indexOf(name);
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return 0;
    return m_values[static_cast<std::size_t>(index)].size();
}

std::size_t OptionParser::nameColumnWidth() const
{
    // One column for both sections: options and arguments line up.
    std::vector<std::string> names;
    for (const CommandOption &option : m_options)
        names.push_back(namesColumn(option));
    for (const Argument &argument : m_arguments)
        names.push_back(argument.name);
    return columnWidth(names);
}

std::string OptionParser::optionsHelp() const
{
    const std::size_t width = nameColumnWidth();
    std::string text;
    for (const CommandOption &option : m_options)
        text += helpEntry(namesColumn(option), width, option.description);
    return text;
}

std::string OptionParser::argumentsHelp() const
{
    const std::size_t width = nameColumnWidth();
    std::string text;
    for (const Argument &argument : m_arguments)
        text += helpEntry(argument.name, width, argument.description);
    return text;
}

std::string helpEntry(const std::string &names, std::size_t nameWidth, std::string_view description)
{
    // Each line: two spaces, a slice of the names padded to the column (a
    // name longer than the column goes on over the following lines), a
    // space and a slice of the description. The description breaks at its
    // own newlines, and otherwise at the last blank before the line would
    // pass column 79, or in the middle of a word that has none.
    const std::size_t room = 79 - (2 + nameWidth + 1);
    std::size_t nameAt = 0;
    const auto nextNames = [&] {
        std::string slice = names.substr(std::min(nameAt, names.size()), nameWidth);
        nameAt += slice.size();
        return slice;
    };
    std::string text;
    std::size_t lineStart = 0;
    std::size_t column = 0;
    bool blankSeen = false;
    std::size_t lastBlank = 0;
    const std::size_t length = description.size();
    for (std::size_t i = 0; i < length; ++i) {
        ++column;
        const char c = description[i];
        if (isBlank(c)) {
            blankSeen = true;
            lastBlank = i;
        }
        std::size_t breakAt = 0;
        std::size_t nextStart = 0;
        if (column > room && blankSeen) {
            breakAt = lastBlank;
            nextStart = lastBlank + 1;
        } else if ((column + 1 > room && !blankSeen) || i == length - 1) {
            breakAt = i + 1;
            nextStart = breakAt;
        } else if (c == '\n') {
            breakAt = i;
            nextStart = i + 1;
        } else {
            continue;
        }
        std::string slice = nextNames();
        slice.resize(std::max(slice.size(), nameWidth), ' ');
        text += "  " + slice + ' ';
        text += description.substr(lineStart, breakAt - lineStart);
        text += '\n';
        column = 0;
        blankSeen = false;
        lineStart = nextStart;
        if (lineStart < length && isBlank(description[lineStart]))
            ++lineStart; // no line starts with a blank
        // The line's first character is taken as read: it counts neither
        // towards the width nor as a place to break.
        i = lineStart;
    }
    while (nameAt < names.size())
        text += "  " + nextNames() + '\n';
    return text;
}

} // namespace mason
