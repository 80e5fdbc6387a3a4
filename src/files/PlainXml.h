#pragma once

namespace zt
{

// Whether zero-terminated UTF-8 text is a plain XML document of the kind this instrument writes:
// an optional XML declaration, then one element tree of elements and attributes (quoted values
// with the five standard entities and character references), whitespace and comments, every tag
// closed in order, at most `maxDepth` elements deep, no element naming an attribute twice.
//
// Everything from outside passes this check before it reaches the framework's XML parser, which
// loops without end on some malformed documents, recurses as deep as the nesting goes, expands
// entities into elements and keeps duplicate attributes; and before the framework's value trees,
// which have no place for text.
// Documents that carry text inside their elements (a user sound holds its state block as text) pass
// only with textAllowed; the text may hold the standard entities and character references.
bool isPlainXml(const char* text, int maxDepth = 64, bool textAllowed = false);

} // namespace zt
