// Character codes for converting between 8-bit text and QX::UniString.
//
// QXCharCodeUTF8 (0) is the code of the system's own literals and of all text on the wire; such text is
// validated. QXCharCodeASCII (99) is 7-bit ASCII, all that Base64 text needs; any other byte is refused.
#pragma once

enum QXCharCode : int {
    QXCharCodeUTF8 = 0,
    QXCharCodeASCII = 99,
};
