#include "modem/families/script_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

TEST(ScriptListTest, TheLiveListAndNotTheDecoys) {
  const std::string page =
      "<script>\n"
      "function InitDsTableTagValueOld() { var tagValueList = 'old|'; }\n"
      "function InitDsTableTagValue()\n{\n"
      "/*\n  Channel (text) | Lock Status (text)\n*/\n"
      "/*\n    var tagValueList = '2' +\n        '|1|66|Primary';\n*/\n"
      "    //var tagValueList = '9|sample|';\n"
      "    var note = \"a } and a // in a string\";\n"
      "    var tagValueList = '2|1|Locked|&nbsp;10&nbsp;| 603000000 Hz |';\n"
      "    return tagValueList.split(\"|\");\n}\n"
      "function Other() { var tagValueList = 'other|'; }\n"
      "</script>";
  EXPECT_EQ(ReadScriptList(page, "InitDsTableTagValue", "tagValueList"),
            Fields({"2", "1", "Locked", "10", "603000000 Hz", ""}));
  EXPECT_EQ(ReadScriptList(page, "Other", "tagValueList"), Fields({"other", ""}));
  EXPECT_EQ(ReadScriptList(page, "InitUsTableTagValue", "tagValueList"), std::nullopt);
  EXPECT_EQ(ReadScriptList(page, "Other", "valueList"), std::nullopt);
}

TEST(ScriptListTest, BrokenAndHugeLists) {
  const char* const broken[] = {
      "function F() { var tagValueList = '1|2",        // never closed
      "function F() { var tagValueList = \"1|2\"; }",  // not single-quoted
      "function F() { var tagValueList; }",           "function F",
      "function F() /* { var tagValueList = '1|'; }",
  };
  for (const char* page : broken) {
    SCOPED_TRACE(page);
    EXPECT_EQ(ReadScriptList(page, "F", "tagValueList"), std::nullopt);
  }
  std::string huge = "function F() { var tagValueList = '";
  for (std::size_t i = 0; i < 100000; ++i) huge += "1|";
  huge += "'; }";
  EXPECT_EQ(ReadScriptList(huge, "F", "tagValueList"), std::nullopt);
}

}  // namespace
