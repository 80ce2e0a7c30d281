/*
 * Gathers every double-quoted string, reads the four values from the first, then takes one string
 * per palette entry and one per row, and needs exactly one more after those. Any mismatch returns
 * early with ok false and possibly some fields already set.
 */
#pragma once

// Splits XPM text as written by xpmwrite into its values, colours and rows.

#include <map>
#include <sstream>
#include <string>
#include <vector>

struct XpmText {
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
    std::map<std::string, std::string> colourOf; // code -> "#RRGGBB" or "none"
    std::vector<std::string> codes;              // palette codes, index order
    std::vector<std::vector<std::string>> rows;  // pixel codes per row
    bool ok = false;
};

inline XpmText ParseXpm(const std::string &text)
{
    XpmText x;
    std::vector<std::string> quoted;
    for (size_t pos = 0; (pos = text.find('"', pos)) != std::string::npos;) {
        const size_t end = text.find('"', pos + 1);
        if (end == std::string::npos)
            return x;
        quoted.push_back(text.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    if (quoted.empty())
        return x;
    std::istringstream values(quoted[0]);
    values >> x.width >> x.height >> x.colours >> x.charsPerPixel;
    // The count includes the values string and the trailing marker: a 2 x 1 picture with two
    // colours needs 1 + 2 + 1 + 1 = 5 strings.
    if (!values || x.charsPerPixel < 1 || quoted.size() != size_t(1 + x.colours + x.height + 1))
        return x;
    for (int i = 0; i < x.colours; ++i) {
        const std::string &line = quoted[size_t(1 + i)];
        const std::string code = line.substr(0, size_t(x.charsPerPixel));
        x.codes.push_back(code);
        // With two characters a pixel, "ab c #FF0000" gives code "ab" and colour "#FF0000"; a
        // repeated code appears twice in codes but keeps only its last colour.
        x.colourOf[code] = line.substr(size_t(x.charsPerPixel) + 3); // after " c "
    }
    for (int y = 0; y < x.height; ++y) {
        const std::string &line = quoted[size_t(1 + x.colours + y)];
        // Each row must hold exactly width times charsPerPixel characters, so it splits into
        // exactly width codes.
        if (line.size() != size_t(x.width * x.charsPerPixel))
            return x;
        std::vector<std::string> row;
        for (size_t i = 0; i < line.size(); i += size_t(x.charsPerPixel))
            row.push_back(line.substr(i, size_t(x.charsPerPixel)));
        x.rows.push_back(row);
    }
    x.ok = quoted.back() == "XPMENDEXT";
    return x;
}
