/*
 * Checks text against a small XML grammar in one forward pass, without building a tree. isPlainXml
 * makes a Scanner for the call, and document() sets the order: an optional declaration, comments
 * and whitespace, one root element, more comments and whitespace, then the end of the text. The
 * steps share one cursor, p, and each starts where the last one stopped. The first false travels
 * straight up to the caller and nothing is retried, so where p stands after a failure does not
 * matter.
 */
#include "PlainXml.h"

#include <cstring>
#include <string>
#include <vector>

namespace zt
{
namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// Only ASCII letters count, so a UTF-8 byte above 127 fails in a name, while attribute values and
// allowed text let it through.
bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A reader over the text: each step either consumes what it expects or reports false.
class Scanner
{
public:
    Scanner(const char* text, int maxDepth, bool textIsAllowed)
        : p(text), depthLimit(maxDepth), textAllowed(textIsAllowed)
    {
    }

    bool document()
    {
        skipSpace();
        if (startsWith("<?xml") && !declaration())
            return false;
        // element() relies on this '<' test. With text allowed, the lone character a would
        // otherwise pass as a document: element() would step over it, find no tag open and report
        // success.
        if (!misc() || *p != '<' || !element())
            return false;
        // Requiring the terminator here refuses a second root element or stray text after the
        // first.
        return misc() && *p == 0;
    }

private:
    bool startsWith(const char* s) const { return std::strncmp(p, s, std::strlen(s)) == 0; }
    void skipSpace()
    {
        while (isSpace(*p))
            ++p;
    }

    bool declaration()
    {
        const char* end = std::strstr(p, "?>");
        if (end == nullptr)
            return false;
        // A '<' or '>' before the end mark means the declaration was never closed and strstr found
        // a later "?>".
        for (const char* c = p + 2; c < end; ++c)
            if (*c == '<' || *c == '>')
                return false;
        p = end + 2;
        return true;
    }

    bool comment()
    {
        // The search starts after the four opening characters, so the dashes of "<!-->" cannot
        // also close the comment.
        const char* end = std::strstr(p + 4, "-->");
        if (end == nullptr)
            return false;
        p = end + 3;
        return true;
    }

    // Whitespace and comments, outside the root element.
    bool misc()
    {
        for (;;)
        {
            skipSpace();
            if (!startsWith("<!--"))
                return true;
            if (!comment())
                return false;
        }
    }

    bool name(std::string& out)
    {
        if (!isNameStart(*p))
            return false;
        const char* start = p;
        while (isNameChar(*p))
            ++p;
        out.assign(start, p);
        return true;
    }

    // '&' then a standard entity or a character reference, then ';'.
    bool entity()
    {
        ++p;
        for (const char* known : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith(known))
            {
                p += std::strlen(known);
                return true;
            }
        // This may step past the terminator, which is harmless only because false ends the whole
        // scan.
        if (*p++ != '#')
            return false;
        const bool hex = *p == 'x';
        if (hex)
            ++p;
        int digits = 0;
        while (hex ? isHexDigit(*p) : isDigit(*p))
        {
            ++p;
            if (++digits > 8)
                return false;
        }
        return digits > 0 && *p++ == ';';
    }

    bool attributeValue()
    {
        const char quote = *p++;
        // The other kind of quote is ordinary content here, and so is '>'.
        while (*p != quote)
        {
            if (*p == 0 || *p == '<')
                return false;
            if (*p != '&')
                ++p;
            else if (!entity())
                return false;
        }
        ++p;
        return true;
    }

    // The start tag after '<': its name, its attributes (each once), then '>' or '/>'.
    bool startTag(std::string& tagName, bool& selfClosing)
    {
        ++p;
        if (!name(tagName))
            return false;
        std::vector<std::string> attributes;
        for (;;)
        {
            // Noted before the whitespace is skipped, so a="1"b="2" is refused but a="1" /> and
            // a="1"/> both pass.
            const bool spaced = isSpace(*p);
            skipSpace();
            if (*p == '>' || (p[0] == '/' && p[1] == '>'))
            {
                selfClosing = *p == '/';
                p += selfClosing ? 2 : 1;
                return true;
            }
            std::string attribute;
            if (!spaced || !name(attribute))
                return false;
            for (const auto& seen : attributes)
                if (seen == attribute)
                    return false;
            attributes.push_back(attribute);
            skipSpace();
            if (*p++ != '=')
                return false;
            skipSpace();
            if ((*p != '"' && *p != '\'') || !attributeValue())
                return false;
        }
    }

    // One element with everything inside it, without recursion: open tags are kept on a stack.
    bool element()
    {
        std::vector<std::string> open;
        // The stack starts empty, so the test comes last; a self-closing root ends the loop after
        // one pass.
        do
        {
            // Closing tags and comments also begin with '<', so both must be tried before the
            // start tag.
            if (*p == '<' && p[1] == '/')
            {
                p += 2;
                std::string closing;
                if (open.empty() || !name(closing) || closing != open.back())
                    return false;
                skipSpace();
                if (*p++ != '>')
                    return false;
                open.pop_back();
            }
            else if (startsWith("<!--"))
            {
                if (!comment())
                    return false;
            }
            else if (*p == '<')
            {
                std::string tagName;
                bool selfClosing = false;
                if (!startTag(tagName, selfClosing))
                    return false;
                if (!selfClosing)
                {
                    // Tested before the push: with a limit of 2, a third tag left open finds the
                    // size at 2 and fails.
                    if ((int) open.size() >= depthLimit)
                        return false;
                    open.push_back(tagName);
                }
            }
            else if (isSpace(*p))
            {
                ++p;
            }
            else if (!textAllowed || *p == 0)
            {
                return false; // text: the instrument's own trees hold none, and a value tree cannot
            }
            else if (*p == '&')
            {
                if (!entity())
                    return false;
            }
            else
            {
                ++p;
            }
        } while (!open.empty());
        return true;
    }

    const char* p;
    const int depthLimit;
    const bool textAllowed;
};

} // namespace

bool isPlainXml(const char* text, int maxDepth, bool textAllowed)
{
    return text != nullptr && Scanner(text, maxDepth, textAllowed).document();
}

} // namespace zt
