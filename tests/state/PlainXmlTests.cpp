// The shape check every outside document passes before the framework's XML parser reads it.
#include "files/PlainXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ShapeCase
{
    const char* name;
    std::string text;
    bool plain;
};

std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST(PlainXml, AcceptsWhatTheInstrumentWritesAndRefusesTheRest)
{
    const ShapeCase cases[] = {
        { "saved state",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ZO3100 program=\"3\">\n  <PARAM id=\"fc\" value=\"0.5\"/>\n  "
          "<MIDIMAP/>\n</ZO3100>\n",
          true },
        { "comments, entities, single quotes",
          "<!-- a --><M a='&lt;&amp;&#233;&#x1F3B9;'> <!-- b --><C/>\r\n</M><!-- c -->", true },
        { "text in an element", "<M><C/>testo</M>", false },
        { "an entity as text", "<M>&amp;</M>", false },
        { "spaces inside tags", "<M  a = \"1\"\t b=\"2\" ></M >", true },
        { "sixty-four deep", nested(64), true },
        { "sixty-five deep", nested(65), false },
        { "empty", "", false },
        { "no element", "<?xml version=\"1.0\"?>", false },
        { "two roots", "<a/><b/>", false },
        { "unclosed", "<MIDIMAP><CC/>", false },
        { "crossed tags", "<a><b></a></b>", false },
        { "attribute twice", "<PARAM id=\"fc\" value=\"0.4\" value=\"0.1\"/>", false },
        { "attribute without space", "<a b=\"1\"c=\"2\"/>", false },
        { "unquoted value", "<a b=1/>", false },
        { "'<' in a value", "<a b=\"<\"/>", false },
        { "unknown entity", "<a b=\"&nbsp;\"/>", false },
        { "entity without ';'", "<a b=\"&amp\"/>", false },
        { "declaration later", "<a><?xml version=\"1.0\"?></a>", false },
        { "processing instruction", "<a><?php ?></a>", false },
        { "doctype", "<!DOCTYPE a><a/>", false },
        { "CDATA", "<a><![CDATA[x]]></a>", false },
        { "unterminated comment", "<a><!-- x</a>", false },
        { "close tag first", "</a>", false },
        { "text after the root", "<a/>x", false },
        // A damaged mapping file on which the framework's parser never returns (found by fuzzing).
        { "parser trap",
          "<?xml version=\"1.0\" e<?xml ve:rsion=\"1.0\" encoding=\"UTF-8\"?>\r\n<MIDIMAP>\r\n"
          "  <CC ch=\"1\" cc=\"1\" param=\"wheel\"/>\r\n<C;\" =hc1\"u cc=\"64\" param=\"<?<?xml versioxml "
          "version=\"1.0\" enco\r\n<MIDIMAP>\r\n  <CC ch=\"1\" cc=ncoding=\"UTF-8\"?>\"\r",
          false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zt::isPlainXml(c.text.c_str()), c.plain) << c.name;
}

TEST(PlainXml, TextInsideElementsPassesOnlyWhereADocumentCarriesIt)
{
    const ShapeCase cases[] = {
        { "a sound's state block", "<ZTSUONO plugin=\"ZO-3100\" name=\"Pad\">3411.AbCd+/=</ZTSUONO>", true },
        { "text with entities", "<M>a &amp; b &#233;</M>", true },
        { "text with an unknown entity", "<M>&nbsp;</M>", false },
        { "text after the root", "<M>x</M>y", false },
        { "unclosed with text", "<M>text", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(zt::isPlainXml(c.text.c_str(), 64, true), c.plain) << c.name;
        EXPECT_FALSE(zt::isPlainXml(c.text.c_str())) << c.name << ": refused where no text belongs";
    }
}

} // namespace
