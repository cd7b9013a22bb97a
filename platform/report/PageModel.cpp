/*
 * Pulls texts out of a laid-out page for inspection, and keeps the model's font table free of
 * duplicates. The text lookups return an empty list for a page index outside the model.
 */
#include "platform/report/PageModel.h"

namespace kolvu::report {

QStringList PageModel::textsOf(int page) const {
    QStringList out;
    if (page < 0 || page >= pageCount()) {
        return out;
    }
    for (const PageText& t : pages[size_t(page)].texts) {
        out << t.text;
    }
    return out;
}

QStringList PageModel::textsAt(int page, QPointF mm) const {
    QStringList out;
    if (page < 0 || page >= pageCount()) {
        return out;
    }
    for (const PageText& t : pages[size_t(page)].texts) {
        if (t.rect.contains(mm)) {
            out << t.text;
        }
    }
    return out;
}

// Linear search by equality. A font not yet stored is appended, so indices already handed to
// PageText::font stay valid.
int PageModel::fontIndex(const FontSpec& font) {
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i] == font) {
            return int(i);
        }
    }
    fonts.push_back(font);
    return int(fonts.size()) - 1;
}

} // namespace kolvu::report
