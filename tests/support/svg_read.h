// Reading back the SVG pictures the simulated game writes, for tests that
// check them by structure: the elements of a tag, their attributes, their
// text. Enough for the flat documents written here (no nesting of one tag in
// itself, attributes in double quotes).
#pragma once

#include <string>
#include <vector>

namespace svg_read {

struct Element {
    std::string start;  // the start tag, "<text x=... >" (or the whole empty element "<rect .../>")
    std::string inner;  // what lies between it and its end tag
};

// Every <tag ...>...</tag> and <tag .../> in document order.
inline std::vector<Element> elements(const std::string& svg, const std::string& tag) {
    std::vector<Element> found;
    const std::string open = "<" + tag;
    const std::string close = "</" + tag + ">";
    for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const char after = at + open.size() < svg.size() ? svg[at + open.size()] : 0;
        if (after != ' ' && after != '>' && after != '/') continue;
        const size_t startEnd = svg.find('>', at);
        if (startEnd == std::string::npos) break;
        Element element{svg.substr(at, startEnd + 1 - at), ""};
        if (svg[startEnd - 1] != '/') {
            const size_t end = svg.find(close, startEnd);
            if (end == std::string::npos) break;
            element.inner = svg.substr(startEnd + 1, end - startEnd - 1);
        }
        found.push_back(element);
    }
    return found;
}

// The value of attribute `name` of a start tag, "" when it has none.
inline std::string attribute(const std::string& start, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = start.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return start.substr(from, start.find('"', from) - from);
}

inline std::string unescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& e : entities) {
        for (size_t at = text.find(e.first); at != std::string::npos; at = text.find(e.first, at + 1))
            text.replace(at, std::string(e.first).size(), e.second);
    }
    return text;
}

// The characters of an element's content, tags left out, entities read.
inline std::string textOf(const std::string& inner) {
    std::string text;
    bool inTag = false;
    for (const char c : inner) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) text += c;
    }
    return unescape(text);
}

}  // namespace svg_read
