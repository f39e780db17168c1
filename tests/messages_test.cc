// Every message the programs can print, read from their sources, is listed
// in the README, the man page and the DOS manual. A message and a document's
// example of it compare by shape: a file name, a patch label, an offset and a
// placeholder ("%s", "%04x", the man page's italic word, or the version as
// the README and the DOS manual write it) each count as one mark, so
// "Could not read %s." matches "Could not read EGAHIRES.DRV." and the man
// page's ".BI "Could not read " name .".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "patchsets/patchsets.h"

namespace {

namespace fs = std::filesystem;

const fs::path top = SOURCE_DIR;

// The folders whose code goes into either program.
const char* const program_folders[] = {"common", "console", "patch", "patchsets", "run", "platform"};

// A message a document leaves out on purpose, and why.
struct Omission {
  const char* format;
  const char* document;
  const char* why;
};
// The DOS manual speaks only of what a DOS user can meet: COMMAND.COM
// cannot redirect standard error, and the DOS program does not look where
// it goes, nor through another mount.
const char* const not_on_dos = "the DOS program never says it: only the Linux one tells an input's file behind standard error or through another mount";
// Nor does it prove its inputs through the core's protocol, whose words
// these are, or see where standard error goes.
const char* const proof_not_on_dos = "the DOS program never says it: it proves its inputs by a protocol of its own";
const char* const error_stream_not_on_dos = "the DOS program never says it: its look tells standard output's file alone";
const std::vector<Omission> omissions = {
    {"Standard error goes into %s, an input: nothing is made.", "doc/HIRESGEN.TXT.in", not_on_dos},
    {"Standard error goes into %s, an output: nothing is made.", "doc/HIRESGEN.TXT.in", error_stream_not_on_dos},
    {"Standard output goes into %s or %s: nothing is made.", "doc/HIRESGEN.TXT.in", not_on_dos},
    {"Standard error goes into %s or %s: nothing is made.", "doc/HIRESGEN.TXT.in", not_on_dos},
    {"%s changed during the run: %s is not made.", "doc/HIRESGEN.TXT.in", proof_not_on_dos},
    {"Could not look at %s: %s is not made.", "doc/HIRESGEN.TXT.in", proof_not_on_dos},
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string unescape(const std::string& literal) {
  std::string out;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\' || i + 1 == literal.size()) {
      out += literal[i];
      continue;
    }
    const char c = literal[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

std::string without_line_end(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Message formats and the file each stands in. A message is one line, and
// the console adds no line end of its own, so every string literal that
// ends in a line feed is one; so is any literal given straight to
// console::out or console::err, line feed or not.
std::map<std::string, std::string> messages_in_sources() {
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  const std::regex said(R"re(console::(?:out|err)\(\s*"((?:[^"\\\n]|\\.)*)")re");
  const std::regex comment_line(R"re((^|\n)[ \t]*//[^\n]*)re");
  std::map<std::string, std::string> found;
  for (const char* folder : program_folders)
    for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
      const std::string ext = entry.path().extension();
      if (ext != ".cc" && ext != ".h") continue;
      const std::string code = std::regex_replace(read_text(entry.path()), comment_line, "$1");
      const std::string where = fs::relative(entry.path(), top).string();
      for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m) {
        const std::string text = unescape((*m)[1]);
        if (!text.empty() && text.back() == '\n') found.emplace(without_line_end(text), where);
      }
      for (std::sregex_iterator m(code.begin(), code.end(), said), end; m != end; ++m)
        found.emplace(without_line_end(unescape((*m)[1])), where);
    }
  return found;
}

// The stretches of a document's text that may be a message. README: each
// `code span`, and each line of a fenced block.
std::vector<std::string> markdown_stretches(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  bool fenced = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (fenced) {
      out.push_back(line.substr(std::min(line.size(), line.find_first_not_of(' '))));
      continue;
    }
    for (std::size_t open = line.find('`'); open != std::string::npos;) {
      const std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      out.push_back(line.substr(open + 1, close - open - 1));
      open = line.find('`', close + 1);
    }
  }
  return out;
}

std::string roff_unescape(std::string s) {
  const std::pair<const char*, const char*> escapes[] = {{"\\-", "-"}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\&", ""}, {"\\%", ""}};
  for (const auto& [from, to] : escapes)
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + std::string(to).size()))
      s.replace(at, std::string(from).size(), to);
  return s;
}

// Man page: each text line, and each font macro's line as it reads once
// set, its italic words (the placeholders) written as "%s".
std::vector<std::string> roff_stretches(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  const std::regex argument(R"re("([^"]*)"|(\S+))re");
  for (std::string line; std::getline(lines, line);) {
    line = roff_unescape(line);
    if (line.empty() || line[0] != '.') {
      out.push_back(line);
      continue;
    }
    const std::string macro = line.substr(1, line.find(' ') - 1);
    const std::set<std::string> fonts = {"B", "I", "BI", "IB", "BR", "RB", "IR", "RI"};
    if (fonts.count(macro) == 0 || line.find(' ') == std::string::npos) continue;
    const std::string rest = line.substr(line.find(' ') + 1);
    std::vector<std::string> args;
    for (std::sregex_iterator m(rest.begin(), rest.end(), argument), end; m != end; ++m)
      args.push_back((*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
    std::string set;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const char font = macro.size() == 1 ? macro[0] : macro[i % 2];
      if (macro.size() == 1 && i != 0) set += ' ';  // .B and .I join their words with spaces
      set += font == 'I' ? "%s" : args[i];
    }
    out.push_back(set);
  }
  return out;
}

// DOS manual: each line without its indent, up to a gap of two spaces,
// after which a remark on the message may follow.
std::vector<std::string> plain_stretches(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    out.push_back(line.substr(0, line.find("  ")));
  }
  return out;
}

// The three documents, each with the way it is read.
struct Document {
  const char* path;
  std::vector<std::string> (*stretches)(const std::string& text);
};
const Document documents[] = {
    {"README.md", markdown_stretches},
    {"doc/hiresgen.1.in", roff_stretches},
    {"doc/HIRESGEN.TXT.in", plain_stretches},
};

// The patch labels, which "Patching %s at %04x" shows, longest first so
// that no shorter one is marked inside a longer.
std::vector<std::string> labels() {
  std::set<std::string> all;
  for (const PatchSet* set : {&vga_driver_set, &vesa_driver_set, &setup_set})
    for (u16 i = 0; i < set->count; ++i) all.insert(label_of(*set, set->entries[i]));
  std::vector<std::string> sorted(all.begin(), all.end());
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return sorted;
}

// One mark for each label, placeholder (the README's VERSION and the DOS
// manual's @PROJECT_VERSION@ included), DOS file name (an extension that is
// a placeholder included, and the program's own names, VGAHIRES.~D0 and
// HIRESGEN.~00) and four-digit hex offset. Code and documents go
// through the same steps, so a word that happens to look like one is
// marked on both sides alike.
std::string shape(std::string text) {
  static const std::vector<std::string> patch_labels = labels();
  const std::string mark = "\x01";
  for (const std::string& label : patch_labels)
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
      text.replace(at, label.size(), mark);
  static const std::regex placeholder("%s|%04x|\\bVERSION\\b|@PROJECT_VERSION@");
  static const std::regex file_name("\\b[A-Za-z0-9_]{1,8}\\.(?:[A-Za-z0-9]{3}\\b|~[0-9A-Za-z~][0-9A-Za-z]\\b|\x01)");
  static const std::regex offset("\\b[0-9a-f]{4}\\b");
  text = std::regex_replace(text, placeholder, mark);
  text = std::regex_replace(text, file_name, mark);
  return std::regex_replace(text, offset, mark);
}

const Omission* omitted(const std::string& format, const std::string& document) {
  for (const Omission& o : omissions)
    if (format == o.format && document == o.document) return &o;
  return nullptr;
}

TEST(MessagesTest, EveryMessageIsInEachDocument) {
  const std::map<std::string, std::string> messages = messages_in_sources();
  ASSERT_FALSE(messages.empty()) << "no message found under " << top;
  for (const Document& d : documents) {
    const std::string document = d.path;
    std::set<std::string> shapes;
    for (const std::string& s : d.stretches(read_text(top / document))) shapes.insert(shape(s));
    for (const auto& [format, where] : messages) {
      const bool listed = shapes.count(shape(format)) != 0;
      if (const Omission* o = omitted(format, document)) {
        EXPECT_FALSE(listed) << document << " now lists \"" << format << "\", left out because " << o->why;
      } else {
        EXPECT_TRUE(listed) << document << " does not list \"" << format << "\" (" << where << ")";
      }
    }
  }
  for (const Omission& o : omissions)
    EXPECT_EQ(messages.count(o.format), 1u) << "\"" << o.format << "\" is left out of " << o.document
                                            << ", but no source says it any more";
}

}  // namespace
