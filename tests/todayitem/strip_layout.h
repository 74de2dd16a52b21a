// Where the Today item puts each page's texts on its strip, written down
// here apart from the item's own table, so that a text the item puts in the
// wrong place shows as a wrong picture.
#pragma once

#include <string>
#include <vector>

#include "today_harness.h"

namespace today_test {

enum class Page { Tcp, Udp, Icmp };

// From the strip's left edge: the label, then each caption and its number.
struct PageLayout {
    std::vector<int> x;
    std::vector<const char16_t*> captions; // null where a page's label or number goes
};

inline const PageLayout& LayoutOf(Page page)
{
    static const PageLayout tcp{{30, 80, 120, 140, 195}, {nullptr, u"Listen:", nullptr, u"Connect:", nullptr}};
    static const PageLayout udp{{30, 60, 100, 115, 132, 175, 202},
                                {nullptr, u"Listen:", nullptr, u"In:", nullptr, u"Out:", nullptr}};
    static const PageLayout icmp{{30, 70, 115, 145, 200}, {nullptr, u"EchoIn:", nullptr, u"EchoOut:", nullptr}};
    return page == Page::Tcp ? tcp : page == Page::Udp ? udp : icmp;
}

// The page's captions and, in the other places in turn, the label and the
// numbers given (empty past the last).
inline Surface ExpectedStrip(const Surface& background, Page page, const std::vector<std::u16string>& values)
{
    const PageLayout& layout = LayoutOf(page);
    std::vector<PlacedText> texts;
    std::size_t value = 0;
    for (std::size_t i = 0; i < layout.x.size(); ++i)
        texts.push_back({layout.x[i], layout.captions[i] != nullptr ? std::u16string(layout.captions[i])
                                      : value < values.size()       ? values[value++]
                                                                    : std::u16string()});
    return ExpectedStrip(background, texts);
}

} // namespace today_test
