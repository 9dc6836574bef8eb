/*
 * Decides whether a text is JSON by the letter of the grammar, and only then lets Qt's parser
 * build the document. The check is one pass over the bytes with a single cursor: each token
 * checker moves it past what it accepts, and a false from one ends the whole check, so nothing
 * backs up or recovers. No values are kept on the way; the only memory is the stack of containers
 * still open.
 */
#include "controller/strict_json.h"

#include <QJsonParseError>
#include <vector>

namespace velkin {

namespace {

// A recursive-descent reader would overflow the stack on deep nesting; this one keeps the
// open arrays and objects in a vector instead.
class Grammar {
  public:
    // Unsigned bytes make comparisons such as `c >= 0x80` work where char is signed. The text is
    // not copied, so it must outlive the checker.
    explicit Grammar(std::string_view text)
        : at_(reinterpret_cast<const unsigned char*>(text.data())), end_(at_ + text.size()) {}

    // The outer loop stands where a value must begin, the inner one where a value has just ended.
    // For [1,{"a":2}]: '[' is pushed, 1 is read and the comma leads back out; '{' is pushed with
    // its name, 2 is read, '}' and ']' pop both, and the end is reached with nothing open.
    bool wholeText() {
        skipSpace();
        for (;;) {
            // A value is due here.
            if (at_ == end_) {
                // Empty or blank text ends here, and so does one cut off after a comma, such as
                // "[1,".
                return false;
            }
            if (*at_ == '[' || *at_ == '{') {
                const char container = static_cast<char>(*at_++);
                skipSpace();
                // An empty container is complete at once and is never pushed. Otherwise the loop
                // would demand a first element and refuse "[]".
                if (!take(closing(container))) {
                    open_.push_back(container);
                    if (container == '{' && !memberName()) {
                        return false;
                    }
                    continue; // its first element is due
                }
            } else if (!scalar()) {
                return false;
            }
            // A value is complete: close what it completes, up to a comma or the end.
            for (;;) {
                skipSpace();
                if (open_.empty()) {
                    // Only one value may stand at the top, so "1 2" fails at the 2.
                    return at_ == end_;
                }
                const char container = open_.back();
                // After a comma another element must follow: "[1,]" fails because ']' begins no
                // value, and an object's trailing comma fails in memberName.
                if (take(',')) {
                    skipSpace();
                    if (container == '{' && !memberName()) {
                        return false;
                    }
                    break; // the next element is due
                }
                // The closing bracket must fit the innermost open container, so "[1}" is refused.
                if (!take(closing(container))) {
                    return false;
                }
                open_.pop_back();
            }
        }
    }

  private:
    static unsigned char closing(char container) { return container == '[' ? ']' : '}'; }

    // The caller has checked that a byte is left. Any byte that begins no other scalar goes to
    // number(), which refuses what isn't one.
    bool scalar() {
        switch (*at_) {
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    // Takes the name, the colon and the space around it, leaving the cursor where the member's
    // value is due.
    bool memberName() {
        if (at_ == end_ || *at_ != '"' || !string()) {
            return false;
        }
        skipSpace();
        if (!take(':')) {
            return false;
        }
        skipSpace();
        return true;
    }

    bool string() {
        ++at_; // the opening quote
        while (at_ != end_) {
            const unsigned char c = *at_;
            if (c == '"') {
                ++at_;
                return true;
            }
            // Raw control characters are not allowed inside a string: a line break must be written
            // as the escape \n.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (!escape()) {
                    return false;
                }
            } else if (c >= 0x80) {
                if (!utf8Sequence()) {
                    return false;
                }
            } else {
                ++at_;
            }
        }
        return false;
    }

    bool escape() {
        ++at_; // the backslash
        if (at_ == end_) {
            return false;
        }
        switch (*at_++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            for (int i = 0; i < 4; ++i, ++at_) {
                if (at_ == end_ || !isHexDigit(*at_)) {
                    return false;
                }
            }
            return true;
        default:
            return false;
        }
    }

    // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool utf8Sequence() {
        const unsigned char lead = *at_;
        int trailing = 0;
        // The second byte's range is narrowed for four leads: E0 80 would be an overlong form, ED
        // A0 would begin a surrogate, F0 80 would be overlong again, and F4 90 would lie above
        // U+10FFFF.
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        // The bytes left include the lead, so there must be more of them than `trailing`. E2 82 at
        // the end has two left and needs three. The reads below depend on this.
        if (end_ - at_ <= trailing) {
            return false;
        }
        if (at_[1] < low || at_[1] > high) {
            return false;
        }
        for (int i = 2; i <= trailing; ++i) {
            if (at_[i] < 0x80 || at_[i] > 0xBF) {
                return false;
            }
        }
        at_ += trailing + 1;
        return true;
    }

    // Takes the longest number it can and leaves the rest to wholeText: in "01" it stops after the
    // 0, and the 1 is then neither a comma nor a close. "-", "1." and "1e+" fail here for want of
    // digits.
    bool number() {
        take('-');
        if (take('0')) {
            // no further integer digits after a leading zero
        } else if (at_ != end_ && *at_ >= '1' && *at_ <= '9') {
            skipDigits();
        } else {
            return false;
        }
        if (take('.') && !digits()) {
            return false;
        }
        if (take('e') || take('E')) {
            // At most one sign is taken, so "1e+-2" fails at the '-'.
            if (!take('+')) {
                take('-');
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }

    bool digits() {
        const unsigned char* start = at_;
        skipDigits();
        return at_ != start;
    }

    void skipDigits() {
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
            ++at_;
        }
    }

    // The length is compared first so that the view can't reach past the text. "truex" passes here
    // and fails in wholeText at the x.
    bool word(std::string_view literal) {
        if (static_cast<std::size_t>(end_ - at_) < literal.size()) {
            return false;
        }
        if (std::string_view(reinterpret_cast<const char*>(at_), literal.size()) != literal) {
            return false;
        }
        at_ += literal.size();
        return true;
    }

    // Moves only on a match and is false at the end of the text, so callers can try one character
    // after another without a bounds check.
    bool take(unsigned char c) {
        if (at_ == end_ || *at_ != c) {
            return false;
        }
        ++at_;
        return true;
    }

    // Just the four characters that JSON counts as white space; a no-break space or a byte order
    // mark between tokens is refused.
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
            ++at_;
        }
    }

    static bool isHexDigit(unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    const unsigned char* at_;
    const unsigned char* const end_;
    // The opening brackets of the containers not yet closed, innermost last; empty while the
    // cursor is at the top level.
    std::vector<char> open_;
};

} // namespace

bool isStrictJson(std::string_view text) {
    return Grammar(text).wholeText();
}

// Takes its own copy because the text is changed before parsing. Nothing comes back if either the
// grammar or Qt's parser refuses the text.
std::optional<QJsonDocument> readStrictJson(QByteArray text) {
    if (!isStrictJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
        return std::nullopt;
    }
    // Strict JSON has U+FEFF only inside strings, where its escape means the same; in valid
    // UTF-8 these three bytes are always that character.
    text.replace("\xEF\xBB\xBF", "\\ufeff");
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Qt's parser has limits of its own, on nesting depth for one, so a text that passed the
    // grammar can still fail here.
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return document;
}

} // namespace velkin
