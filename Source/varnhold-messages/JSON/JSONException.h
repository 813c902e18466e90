// JSON::JSONException: a JSON document or a use of the JSON layer was refused.
//
// The parser raises it for text that is not accepted ("Failed to parse JSON: " and the reason), the tree
// accessors for a member or number that is not what the caller asked for, and the writer for calls that
// would not make a well-formed document. Error code -7003 unless given otherwise.
//
//   try { tree = parser.Parse(input, false); } catch (const JSON::JSONException& e) { e.Print(std::cerr); }
#pragma once

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/GeneralException.h"

namespace JSON {

class VARNHOLD_EXPORT JSONException : public virtual QX::GeneralException {
    QX_EXCEPTION_CLASS(JSONException, QX::GeneralException, -7003)
};

}  // namespace JSON
