/*
 * Builds the tool's view of the library's message catalogue once per process and answers lookups
 * on it. The constructor turns each library entry into an Entry through MakeEntry, which copies
 * the library's facts and picks the JsonForm functions that match the entry's shape. Find compares
 * normalized text with every entry. FindExact relies on the library's exact lookup and maps its
 * answer back to the tool's entry. Suggest ranks entries by edit distance so that error messages
 * can name close content types. Only the constructor fills entries_, so pointers into it stay
 * valid while the process runs.
 */
#include "Catalogue.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "JsonForm.h"

namespace VarnholdMsg {
namespace {

// JsonForm takes the shape as a template argument, so each shape known at run time needs its own
// instantiation, chosen by the switch in MakeEntry.
template <Messages::MessageShape Shape>
void SetForm(Catalogue::Entry& entry) {
    entry.writeJsonForm = &JsonForm<Shape>::Write;
    entry.readJsonForm = &JsonForm<Shape>::Read;
    entry.jsonFormIsJson = JsonForm<Shape>::IsJson;
}

Catalogue::Entry MakeEntry(const Messages::MessageCatalogue::Entry& library) {
    Catalogue::Entry entry;
    entry.contentType = library.GetContentType();
    entry.className = library.GetClassName();
    entry.format = &library.GetFormat();
    entry.create = library.GetFactory();
    entry.shape = library.GetShape();
    entry.library = &library;
    // Turns the shape known at run time into the matching compile-time JsonForm instantiation.
    switch (library.GetShape()) {
        case Messages::MessageShape::Document:
            SetForm<Messages::MessageShape::Document>(entry);
            break;
        case Messages::MessageShape::Value:
            SetForm<Messages::MessageShape::Value>(entry);
            break;
        case Messages::MessageShape::Bytes:
            SetForm<Messages::MessageShape::Bytes>(entry);
            break;
        case Messages::MessageShape::Multipart:
            SetForm<Messages::MessageShape::Multipart>(entry);
            break;
    }
    return entry;
}

// Levenshtein distance kept in one row. After step i, row[j] is the distance between the first i
// characters of left and the first j characters of right. `diagonal` keeps the previous row's
// row[j-1] before it is overwritten. For example, "bool" against "boolean" gives 3, for three
// insertions.
std::size_t EditDistance(std::string_view left, std::string_view right) {
    std::vector<std::size_t> row(right.size() + 1);
    for (std::size_t j = 0; j <= right.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= left.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= right.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices, in order: drop a character of left (from above), insert one of
            // right (from the left), or substitute, which is free when the characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[right.size()];
}

// The type name of a short form: the text before '+'.
std::string_view TypeName(std::string_view shortForm) {
    // When there is no '+', find answers npos and substr keeps the whole text, so "boolean" is its
    // own type name.
    return shortForm.substr(0, shortForm.find('+'));
}

}  // namespace

// The prefix is removed only on an exact, case-sensitive match, unlike in Normalize. A content
// type without the prefix is returned whole.
std::string_view Catalogue::Entry::GetShortForm() const {
    std::string_view text = contentType.ToStringView();
    if (text.size() >= VendorPrefix.size() && text.substr(0, VendorPrefix.size()) == VendorPrefix) {
        text.remove_prefix(VendorPrefix.size());
    }
    return text;
}

Catalogue::Catalogue() {
    for (const Messages::MessageCatalogue::Entry* library : Messages::MessageCatalogue::GetEntries()) {
        entries_.push_back(MakeEntry(*library));
    }
}

// As a function-local static, the catalogue is built on the first call, and since C++11 that
// initialization runs only once even when threads race.
const Catalogue& Catalogue::GetInstance() {
    static const Catalogue catalogue;
    return catalogue;
}

std::string Catalogue::Normalize(std::string_view contentType) {
    // Parameters are cut off before trimming, so the blanks before ';' are trimmed too. For
    // example, " Boolean+Binary ; charset=x" becomes "Boolean+Binary" and, once lowered,
    // "boolean+binary".
    contentType = contentType.substr(0, contentType.find(';'));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!contentType.empty() && blank(contentType.front())) {
        contentType.remove_prefix(1);
    }
    while (!contentType.empty() && blank(contentType.back())) {
        contentType.remove_suffix(1);
    }
    std::string text(contentType);
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The prefix is compared after lowering. compare at position 0 also answers "not equal" for
    // text shorter than the prefix, so no size check is needed.
    if (text.compare(0, VendorPrefix.size(), VendorPrefix) == 0) {
        text.erase(0, VendorPrefix.size());
    }
    return text;
}

// A linear scan in which both sides are normalized, so full and short forms typed in any case
// meet. If two content types normalize alike, the first in catalogue order wins.
const Catalogue::Entry* Catalogue::Find(std::string_view contentType) const {
    const std::string wanted = Normalize(contentType);
    for (const Entry& entry : entries_) {
        if (Normalize(entry.contentType.ToStringView()) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

// The library lookup is exact. The loop then finds the tool's entry by pointer identity, because
// each entry keeps the library entry it was made from.
const Catalogue::Entry* Catalogue::FindExact(std::string_view contentType) const {
    const Messages::MessageCatalogue::Entry* library = Messages::MessageCatalogue::Find(contentType);
    if (library == nullptr) {
        return nullptr;
    }
    for (const Entry& entry : entries_) {
        if (entry.library == library) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<const Catalogue::Entry*> Catalogue::Suggest(std::string_view contentType) const {
    const std::string wanted = Normalize(contentType);
    const std::string_view wantedType = TypeName(wanted);
    // Each tuple holds (distance, index, entry). Sorting orders by distance and then by catalogue
    // index, so ties keep catalogue order and the pointer never decides.
    std::vector<std::tuple<std::size_t, std::size_t, const Entry*>> close;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string candidate = Normalize(entries_[i].contentType.ToStringView());
        const std::string_view candidateType = TypeName(candidate);
        const std::size_t distance = EditDistance(wanted, candidate);
        // A few typing errors, or a type name given in part ("bool", "authentication").
        const bool fewEdits = distance <= std::max<std::size_t>(2, candidate.size() / 3);
        // A type name of at least 3 characters matches as a substring in either direction, so
        // "bool" finds "boolean" while fragments of one or two letters match nothing.
        const bool sharesTypeName =
            wantedType.size() >= 3 && (candidateType.find(wantedType) != std::string::npos ||
                                       wantedType.find(candidateType) != std::string::npos);
        if (fewEdits || sharesTypeName) {
            close.emplace_back(distance, i, &entries_[i]);
        }
    }
    std::sort(close.begin(), close.end());
    std::vector<const Entry*> suggestions;
    for (const auto& match : close) {
        if (suggestions.size() == MaxSuggestions) {
            break;
        }
        suggestions.push_back(std::get<2>(match));
    }
    return suggestions;
}

}  // namespace VarnholdMsg
