/*
 * Steps through argv from index 1, sorting each entry into option or plain argument and splitting
 * "--name=value" at the first "=". TakeValue and TakeOutput use up an option's value by moving the
 * same index that Next advances.
 */
#include "filters/host/arguments.h"

namespace filterhost {

bool ArgumentReader::Next()
{
    for (;;) {
        // m_index starts at 0, so the first call reads argv[1] and argv[0] is never looked at.
        if (++m_index >= m_argc)
            return false;
        m_argument = m_argv[m_index];
        m_name = m_argument;
        m_inlineValue.clear();
        m_hasInlineValue = false;
        // A lone "-" has size 1 and so stays an argument; after "--" nothing counts as an option.
        m_isOption = !m_optionsEnded && m_argument.size() > 1 && m_argument[0] == '-';
        if (m_isOption && m_argument == "--") {
            m_optionsEnded = true;
            continue;
        }
        // Only long options split at "="; a short option such as "-oFILE" keeps its whole text as
        // its name.
        if (m_isOption && m_argument.compare(0, 2, "--") == 0) {
            const size_t eq = m_argument.find('=');
            if (eq != std::string::npos) {
                m_name = m_argument.substr(0, eq);
                m_inlineValue = m_argument.substr(eq + 1);
                m_hasInlineValue = true;
            }
        }
        return true;
    }
}

bool ArgumentReader::TakeValue(std::string &value)
{
    if (m_hasInlineValue) {
        value = m_inlineValue;
        return true;
    }
    if (m_index + 1 >= m_argc)
        return false;
    // The next argument is taken even when it begins with "-".
    value = m_argv[++m_index];
    return true;
}

std::string ArgumentReader::TakeOutput(std::string &output)
{
    std::string value;
    // The missing value is checked before the repeat, so a bare "-o" reports a missing file name
    // even after an earlier -o.
    if (!TakeValue(value) || value.empty())
        return m_name + " needs a file name";
    if (m_hasOutput)
        return "-o given more than once";
    m_hasOutput = true;
    output = value;
    return {};
}

} // namespace filterhost
