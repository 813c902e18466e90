// Pairs: the (class, format) pairs of one message class in the tool's catalogue, for the commands that
// move a message from one of its formats to another (convert) or look at its other format (the JSON form
// of a binary pair, the binary pair of a JSON form).
//
//   const Catalogue::Entry* json = Pairs::Find(*entry, Messages::JsonMessageFormat::GetInstance());
//   std::string_view name = Pairs::FormatName(*entry);   // "binary"
#pragma once

#include <string_view>

#include "Catalogue.h"
#include "varnhold-messages/Server/Communication/Messages/BinaryMessageFormat.h"
#include "varnhold-messages/Server/Communication/Messages/JsonMessageFormat.h"

namespace VarnholdMsg {

class Pairs final {
public:
    Pairs() = delete;

    // The entry of `entry`'s class in `format`, or null when the class has no such pair. A class is known by
    // its name, which the catalogue gives every pair of it alike.
    [[nodiscard]] static const Catalogue::Entry* Find(const Catalogue::Entry& entry,
                                                      const Messages::MessageFormat& format) {
        for (const Catalogue::Entry& candidate : Catalogue::GetInstance().GetEntries()) {
            if (candidate.format == &format && candidate.className == entry.className) {
                return &candidate;
            }
        }
        return nullptr;
    }

    // How many formats `entry`'s class has in the catalogue.
    [[nodiscard]] static unsigned int CountFormats(const Catalogue::Entry& entry) {
        unsigned int count = 0;
        for (const Catalogue::Entry& candidate : Catalogue::GetInstance().GetEntries()) {
            count += candidate.className == entry.className ? 1 : 0;
        }
        return count;
    }

    [[nodiscard]] static bool IsBinary(const Catalogue::Entry& entry) {
        return entry.format == &Messages::BinaryMessageFormat::GetInstance();
    }
    [[nodiscard]] static bool IsJson(const Catalogue::Entry& entry) {
        return entry.format == &Messages::JsonMessageFormat::GetInstance();
    }

    // The format as the content type ends: "binary" or "json".
    [[nodiscard]] static std::string_view FormatName(const Catalogue::Entry& entry) {
        const std::string_view shortForm = entry.GetShortForm();
        const std::size_t plus = shortForm.rfind('+');
        return plus == std::string_view::npos ? std::string_view() : shortForm.substr(plus + 1);
    }
};

}  // namespace VarnholdMsg
