#include "Catalogue.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "JsonForm.h"
#include "varnhold-messages/Server/Communication/Messages/AllMessages.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/MessageCodecFactory.h"

namespace VarnholdMsg {
namespace {

#define VARNHOLD_MSG_NAMESPACE "Varnhold::Server::Communication::Messages::"

template <class MessageT>
Catalogue::Entry MakeEntry(const Messages::MessageFormat& format, const char* className) {
    Catalogue::Entry entry;
    entry.className = className;
    entry.format = &format;
    entry.create = &JsonForm<MessageT>::Create;
    entry.writeJsonForm = &JsonForm<MessageT>::Write;
    entry.readJsonForm = &JsonForm<MessageT>::Read;
    entry.jsonFormIsJson = JsonForm<MessageT>::IsJson;
    entry.contentType = Messages::MessageCodecFactory::CreateCodec(format)->GetContentType(*entry.Create());
    return entry;
}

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
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[right.size()];
}

// The type name of a short form: the text before '+'.
std::string_view TypeName(std::string_view shortForm) {
    return shortForm.substr(0, shortForm.find('+'));
}

}  // namespace

std::string_view Catalogue::Entry::GetShortForm() const {
    std::string_view text = contentType.ToStringView();
    if (text.size() >= VendorPrefix.size() && text.substr(0, VendorPrefix.size()) == VendorPrefix) {
        text.remove_prefix(VendorPrefix.size());
    }
    return text;
}

Catalogue::Catalogue() {
#define VARNHOLD_MSG_FORMAT_Binary Messages::BinaryMessageFormat::GetInstance()
#define VARNHOLD_MSG_FORMAT_Json Messages::JsonMessageFormat::GetInstance()
#define VARNHOLD_MESSAGE(Format, Class, TypeName) \
    entries_.push_back(                           \
        MakeEntry<Messages::Class>(VARNHOLD_MSG_FORMAT_##Format, VARNHOLD_MSG_NAMESPACE #Class));
#define VARNHOLD_ENTITY_MESSAGE(Format, Template, Entity, TypeName)                               \
    entries_.push_back(MakeEntry<Messages::Template<::Communication::Entity, Messages::Message>>( \
        VARNHOLD_MSG_FORMAT_##Format, VARNHOLD_MSG_NAMESPACE #Template                            \
        "<Communication::" #Entity ", " VARNHOLD_MSG_NAMESPACE "Message>"));
#include "varnhold-messages/Server/Communication/Messages/MessageCatalogue.def"
#undef VARNHOLD_MESSAGE
#undef VARNHOLD_ENTITY_MESSAGE
#undef VARNHOLD_MSG_FORMAT_Binary
#undef VARNHOLD_MSG_FORMAT_Json
}

const Catalogue& Catalogue::GetInstance() {
    static const Catalogue catalogue;
    return catalogue;
}

std::string Catalogue::Normalize(std::string_view contentType) {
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
    if (text.compare(0, VendorPrefix.size(), VendorPrefix) == 0) {
        text.erase(0, VendorPrefix.size());
    }
    return text;
}

const Catalogue::Entry* Catalogue::Find(std::string_view contentType) const {
    const std::string wanted = Normalize(contentType);
    for (const Entry& entry : entries_) {
        if (Normalize(entry.contentType.ToStringView()) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

const Catalogue::Entry* Catalogue::FindExact(std::string_view contentType) const {
    for (const Entry& entry : entries_) {
        if (entry.contentType.ToStringView() == contentType) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<const Catalogue::Entry*> Catalogue::Suggest(std::string_view contentType) const {
    const std::string wanted = Normalize(contentType);
    const std::string_view wantedType = TypeName(wanted);
    std::vector<std::tuple<std::size_t, std::size_t, const Entry*>> close;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string candidate = Normalize(entries_[i].contentType.ToStringView());
        const std::string_view candidateType = TypeName(candidate);
        const std::size_t distance = EditDistance(wanted, candidate);
        // A few typing errors, or a type name given in part ("bool", "authentication").
        const bool fewEdits = distance <= std::max<std::size_t>(2, candidate.size() / 3);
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
