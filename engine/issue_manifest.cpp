/*
 * Turns the TOML text of a manifest into a TIssue and a list of faults with their places, and
 * holds helpers that print faults, drop drafts and look up ASCII screens. ParseManifest first
 * reduces the text to ASCII, then parses it, then runs one Read function after another over the
 * root table. They share one TContext, to which faults are added while reading goes on, so one
 * pass can report many. Pages and menus have to be read before the main menu, whose entries are
 * resolved to indexes into them. Issue can be partly filled when there are faults, so callers need
 * to look at Faults first.
 */
#include "engine/issue_manifest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

// Must stand before the include. With exceptions on, toml::parse returns a table and throws
// toml::parse_error, which ParseManifest catches; with them off it returns a result object
// instead.
#define TOML_EXCEPTIONS 1
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "engine/near_names.h"
#include "term/cp437.h"
#include "text/utf8.h"

namespace {

// What one read of a manifest collects: the file's name and its faults.
struct TContext {
    std::string File;
    std::vector<TIssueFault> Faults;

    // Records the fault and returns, so the caller carries on with a fallback or the next element.
    void Fault(TManifestPlace at, std::string what) {
        Faults.push_back({File, at.Line, std::move(what), at.Column});
    }
    // For faults known by their line alone: column 0 means none, and FaultText leaves it out.
    void Fault(std::size_t line, std::string what) { Fault(TManifestPlace{line, 0}, std::move(what)); }
};

// toml++ counts lines and columns from 1; 0 marks a node or key that has no place in a text.
std::size_t LineOf(const toml::node& node) { return node.source().begin.line; }

TManifestPlace PlaceOf(const toml::node& node) { return {node.source().begin.line, node.source().begin.column}; }

TManifestPlace PlaceOf(const toml::key& key) { return {key.source().begin.line, key.source().begin.column}; }

// The phrases fit straight into messages such as "must be a string, not an integer".
const char* TypeName(toml::node_type type) {
    switch (type) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date and time";
    case toml::node_type::array: return "a list";
    case toml::node_type::table: return "a table";
    default: return "nothing";
    }
}

// UTF-8 text to code page 437; nullopt when a character has no cell there
// or the bytes are not UTF-8.
std::optional<std::string> ToCp437(std::string_view utf8) {
    // Each character adds exactly one byte, so the size of the result is its length in characters,
    // which ScreenText relies on for its limit.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const TUtf8Char ch = DecodeUtf8Char(utf8.substr(i));
        if (ch.Status != TUtf8Status::Whole) return std::nullopt;
        i += ch.Length;
        const char32_t u = ch.Code;
        if (u < 0x20 || u == 0x7F) return std::nullopt;  // control characters have no place in a label
        // ASCII is the same in both encodings, so the lookup is needed from 0x80 up; "é", two
        // bytes in UTF-8, becomes the single byte 0x82.
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        const std::optional<std::uint8_t> c = Cp437FromUnicode(u);
        if (!c) return std::nullopt;
        out.push_back(static_cast<char>(*c));
    }
    return out;
}

// Reads the keys of one table: each key taken is marked, and Finish
// reports every key nobody asked for (a misspelt or unknown key).
class TTableReader {
public:
    // The reader keeps references to ctx and table, so both must outlive it. The path is the
    // dotted name put before a key in faults, and is empty for the root.
    TTableReader(TContext& ctx, const toml::table& table, std::string path)
        : Ctx(ctx), Table(table), Path(std::move(path)) {}

    // The node at key; a missing required key is a fault.
    const toml::node* Take(std::string_view key, bool required) {
        // Marked even when the key is absent, so that Finish can offer it as a suggestion: with
        // "titel" written for "title", title is reported missing and titel unknown, with "title"
        // among the known names.
        Seen.insert(std::string(key));
        const toml::node* node = Table.get(key);
        if (node == nullptr && required) Missing.push_back(Name(key));
        return node;
    }

    // T and type have to name the same kind of node: type decides the fault, T the cast. Null
    // comes back for an absent key and for a wrong type alike; a wrong type is reported here at
    // once, a missing required key later by Finish.
    template <class T>
    const T* Typed(std::string_view key, bool required, toml::node_type type) {
        const toml::node* node = Take(key, required);
        if (node == nullptr) return nullptr;
        if (node->type() != type) {
            Ctx.Fault(PlaceOf(*node), Name(key) + " must be " + TypeName(type) + ", not " + TypeName(node->type()));
            return nullptr;
        }
        return node->as<T>();
    }

    // The fallback is returned for a missing key and for a value of the wrong type alike; a caller
    // that must tell these from a real string looks at the node itself, as ReadMainMenu does.
    std::string String(std::string_view key, bool required = true, std::string fallback = {}) {
        const auto* s = Typed<toml::value<std::string>>(key, required, toml::node_type::string);
        return s != nullptr ? s->get() : fallback;
    }

    // A text shown on the screen: code page 437, at most 255 characters.
    TText Text(std::string_view key, bool required = true) {
        const auto* s = Typed<toml::value<std::string>>(key, required, toml::node_type::string);
        if (s == nullptr) return {};
        return ScreenText(*s, Name(key));
    }

    // Shared by Text and by ReadLines, which passes the name of a list element. A text that cannot
    // be converted gives an empty TText; one that is too long is reported and still built.
    TText ScreenText(const toml::value<std::string>& s, const std::string& name) {
        const std::optional<std::string> cp = ToCp437(s.get());
        if (!cp) {
            Ctx.Fault(PlaceOf(s), name + " holds a character that code page 437 does not have");
            return {};
        }
        if (cp->size() > TText::Capacity)
            Ctx.Fault(PlaceOf(s), name + " is longer than " + std::to_string(TText::Capacity) + " characters");
        return TText(*cp);
    }

    // Both bounds are allowed values. A value outside them is reported and replaced by the
    // fallback, so callers can narrow the result to std::uint8_t as long as the bounds and the
    // fallback fit: x = 300 in ReadList gives a fault and 1, not 300 - 256 = 44.
    std::int64_t Int(std::string_view key, std::int64_t low, std::int64_t high, bool required = true,
                     std::int64_t fallback = 0) {
        const auto* v = Typed<toml::value<std::int64_t>>(key, required, toml::node_type::integer);
        if (v == nullptr) return fallback;
        if (v->get() < low || v->get() > high) {
            Ctx.Fault(PlaceOf(*v), Name(key) + " must be from " + std::to_string(low) + " to " + std::to_string(high) +
                                      ", not " + std::to_string(v->get()));
            return fallback;
        }
        return v->get();
    }

    // A resource name: letters, digits and "_", the file's name up to its first dot.
    TResourceRef Resource(std::string_view key, bool required = true) {
        const auto* s = Typed<toml::value<std::string>>(key, required, toml::node_type::string);
        if (s == nullptr) return {};
        return ResourceValue(*s, Name(key));
    }

    // The rule matches IsResourceName in issue_folder.cpp, so a change to one needs the same
    // change in the other. A name that breaks it is reported but still returned with its line and
    // column; the message quotes at most 64 bytes of it.
    TResourceRef ResourceValue(const toml::value<std::string>& s, const std::string& name) {
        const std::string& v = s.get();
        const bool ok = !v.empty() && v.size() <= 64 && std::all_of(v.begin(), v.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (!ok)
            Ctx.Fault(PlaceOf(s), name + " must be a file name without its extension: letters, digits and _ (\"" +
                                     v.substr(0, 64) + "\")");
        return {v, LineOf(s), s.source().begin.column};
    }

    // An absent key is no fault and reads as false; a value of another type is a fault and also
    // reads as false.
    bool Bool(std::string_view key) {
        const auto* v = Typed<toml::value<bool>>(key, false, toml::node_type::boolean);
        return v != nullptr && v->get();
    }

    // Where the value of key stands; the table's head when it is missing.
    TManifestPlace At(std::string_view key) const {
        // Looks the key up directly and not through Take, so asking for a place neither marks the
        // key as seen nor reports it missing.
        const toml::node* node = Table.get(key);
        return PlaceOf(node != nullptr ? *node : static_cast<const toml::node&>(Table));
    }

    const toml::table* SubTable(std::string_view key, bool required = true) {
        return Typed<toml::table>(key, required, toml::node_type::table);
    }

    const toml::array* Array(std::string_view key, bool required = true) {
        return Typed<toml::array>(key, required, toml::node_type::array);
    }

    std::string Name(std::string_view key) const {
        return Path.empty() ? std::string(key) : Path + "." + std::string(key);
    }

    // The keys this table lacks, as one fault at its head; then every key
    // nobody asked for, with the asked-for key nearest to it.
    void Finish() {
        // Has to run after the last Take on this reader: a key not yet asked for would be reported
        // as unknown.
        if (Missing.size() == 1) Ctx.Fault(PlaceOf(Table), "missing key " + Missing[0]);
        if (Missing.size() > 1) {
            std::string list;
            for (const std::string& k : Missing) list += (list.empty() ? "" : ", ") + k;
            Ctx.Fault(PlaceOf(Table), "missing keys " + list);
        }
        const std::vector<std::string> known(Seen.begin(), Seen.end());
        for (const auto& [key, node] : Table) {
            if (Seen.contains(std::string(key.str()))) continue;
            Ctx.Fault(key.source().begin.line != 0 ? PlaceOf(key) : PlaceOf(node),
                      "unknown key " + Name(key.str()) + DidYouMean(key.str(), known));
        }
    }

    TContext& Ctx;
    const toml::table& Table;
    std::string Path;
    std::set<std::string> Seen;
    std::vector<std::string> Missing;
};

// Calls read(reader) on the table at key when it is there, then reports its unknown keys.
template <class Fn>
void WithTable(TTableReader& parent, std::string_view key, bool required, Fn read) {
    // When the table is absent or of another type, read is not called and whatever it would fill
    // keeps its defaults. The fault, if there is one, is already with Ctx or waits in the parent's
    // Missing.
    const toml::table* t = parent.SubTable(key, required);
    if (t == nullptr) return;
    TTableReader r(parent.Ctx, *t, parent.Name(key));
    read(r);
    r.Finish();
}

// Each element of the list at key, which must be a table.
template <class Fn>
void EachTable(TTableReader& parent, std::string_view key, bool required, Fn read) {
    const toml::array* a = parent.Array(key, required);
    if (a == nullptr) return;
    std::size_t i = 0;
    for (const toml::node& n : *a) {
        // The counter advances for elements that are refused too, so the name shows the true
        // position, counted from 0: the second entry of the main menu is "main_menu.entries[1]".
        const std::string name = parent.Name(key) + "[" + std::to_string(i++) + "]";
        if (!n.is_table()) {
            parent.Ctx.Fault(PlaceOf(n), name + " must be a table, not " + TypeName(n.type()));
            continue;
        }
        TTableReader r(parent.Ctx, *n.as_table(), name);
        read(r);
        r.Finish();
    }
}

TListPlace ReadList(TTableReader& parent, std::string_view key) {
    TListPlace p;
    WithTable(parent, key, true, [&](TTableReader& r) {
        p.X = static_cast<std::uint8_t>(r.Int("x", 1, 80, true, 1));
        p.Y = static_cast<std::uint8_t>(r.Int("y", 1, 25, true, 1));
        p.Width = static_cast<std::uint8_t>(r.Int("width", 1, 80, true, 1));
        p.Rows = static_cast<std::uint8_t>(r.Int("rows", 1, 25, true, 1));
        // Columns count from 1, so the last one covered is X + Width - 1: x = 41 with width = 40
        // ends at 80 and fits, while width = 41 ends at 81 and is a fault. The sum is done as int,
        // so two std::uint8_t values do not wrap.
        if (p.X + p.Width - 1 > 80) r.Ctx.Fault(PlaceOf(r.Table), r.Path + " runs past column 80");
        if (p.Y + p.Rows - 1 > 25) r.Ctx.Fault(PlaceOf(r.Table), r.Path + " runs past row 25");
    });
    return p;
}

TTextWindow ReadWindow(TTableReader& parent, std::string_view key) {
    TTextWindow w;
    WithTable(parent, key, true, [&](TTableReader& r) {
        w.X = static_cast<std::uint8_t>(r.Int("x", 1, 80, true, 1));
        w.Y = static_cast<std::uint8_t>(r.Int("y", 1, 25, true, 1));
        w.Width = static_cast<std::uint8_t>(r.Int("width", 2, 80, true, 80));
        w.Height = static_cast<std::uint8_t>(r.Int("height", 1, 25, true, 1));
        // The same edge rule as in ReadList; the two directions are tested apart, so one window
        // can give two faults.
        if (w.X + w.Width - 1 > 80) r.Ctx.Fault(PlaceOf(r.Table), r.Path + " runs past column 80");
        if (w.Y + w.Height - 1 > 25) r.Ctx.Fault(PlaceOf(r.Table), r.Path + " runs past row 25");
    });
    return w;
}

TMenuColours ReadColours(TTableReader& parent, std::string_view key) {
    TMenuColours c;
    WithTable(parent, key, true, [&](TTableReader& r) {
        c.HiColor = r.Text("hi");
        c.LoColor = r.Text("lo");
        // The bounds 0 and 255 are those of std::uint8_t, so the cast loses nothing.
        c.WaveAttr = static_cast<std::uint8_t>(r.Int("wave", 0, 255, true, 15));
    });
    return c;
}

// A text of several lines: a list of strings, each one screen line.
std::vector<TText> ReadLines(TTableReader& r, std::string_view key, std::vector<TManifestPlace>& places) {
    std::vector<TText> lines;
    const toml::array* a = r.Array(key);
    if (a == nullptr) return lines;
    std::size_t i = 0;
    for (const toml::node& n : *a) {
        const std::string name = r.Name(key) + "[" + std::to_string(i++) + "]";
        if (const auto* s = n.as_string()) {
            // Text and place are added together, so the two lists stay in step if places was empty
            // at the call. An element that is not a string adds to neither.
            lines.push_back(r.ScreenText(*s, name));
            places.push_back(PlaceOf(n));
        } else {
            r.Ctx.Fault(PlaceOf(n), name + " must be a string, not " + TypeName(n.type()));
        }
    }
    return lines;
}

bool IsPackageName(const std::string& s) {
    // The size test comes first, so s[0] exists when it is read. Upper case and "_" are refused:
    // "my-zine2" passes, "My_Zine" does not.
    return s.size() >= 2 && s.size() <= 40 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= '0' && s[0] <= '9')) &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
           });
}

bool IsVersion(const std::string& s) {
    // The test for an empty string guards s[0]. "1.0~rc1" passes; "v1.0" does not, as the first
    // character must be a digit.
    return !s.empty() && s.size() <= 40 && s[0] >= '0' && s[0] <= '9' && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.' || c == '~';
    });
}

// Package texts go into control files, CMake, a man page and a changelog:
// plain printable ASCII on one line, without the quotes, backslashes, "$"
// and ";" those formats would take as their own.
bool IsPlainLine(const std::string& s, std::size_t longest) {
    // A byte outside ASCII fails whether char is signed (negative, so below 0x20) or unsigned
    // (0x80 or more). An empty string passes, so a caller that needs some text has to test for
    // that itself, as the loop over changes does.
    return s.size() <= longest && std::all_of(s.begin(), s.end(), [](char c) {
               return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '$' && c != '`' && c != ';';
           });
}

void ReadPackage(TTableReader& parent, TIssue& issue, std::size_t line) {
    TIssuePackage& p = issue.Package;
    WithTable(parent, "package", true, [&](TTableReader& r) {
        const auto check = [&](std::string_view key, bool ok, const char* rule) {
            // The fault stands at the key's own line when the key is there, and otherwise at line,
            // which ReadIssueTable sets to the head of [issue].
            if (!ok) r.Ctx.Fault(r.Table.get(key) ? LineOf(*r.Table.get(key)) : line, r.Name(key) + " must be " + rule);
        };
        p.Name = r.String("name");
        // An empty name passes, since that is what String returns for a missing or mistyped key,
        // which is reported on its own.
        check("name", p.Name.empty() || IsPackageName(p.Name),
              "2 to 40 of a-z, 0-9, +, - and ., starting with a letter or digit");
        p.Version = r.String("version");
        check("version", p.Version.empty() || IsVersion(p.Version),
              "a version: a digit, then letters, digits, +, -, . and ~");
        p.Maintainer = r.String("maintainer");
        check("maintainer", IsPlainLine(p.Maintainer, 120) && p.Maintainer.find('<') != std::string::npos,
              "one line: a name and an address in <>");
        p.Summary = r.String("summary");
        check("summary", IsPlainLine(p.Summary, 78), "one line of at most 78 plain ASCII characters");
        p.Homepage = r.String("homepage", false);
        check("homepage", IsPlainLine(p.Homepage, 200) && p.Homepage.find(' ') == std::string::npos,
              "an address without blanks");
        if (const toml::array* changes = r.Array("changes", false)) {
            std::size_t i = 0;
            for (const toml::node& n : *changes) {
                const std::string name = r.Name("changes") + "[" + std::to_string(i++) + "]";
                const auto* s = n.as_string();
                // The null test has to come first, since s is null for an element that is not a
                // string. A bad element is skipped and the rest are still read.
                if (s == nullptr || !IsPlainLine(s->get(), 400) || s->get().empty()) {
                    r.Ctx.Fault(PlaceOf(n), name + " must be a line of plain ASCII");
                    continue;
                }
                p.Changes.push_back(s->get());
            }
        }
        const toml::array* lines = r.Array("description");
        if (lines != nullptr) {
            std::size_t i = 0;
            for (const toml::node& n : *lines) {
                const std::string name = r.Name("description") + "[" + std::to_string(i++) + "]";
                const auto* s = n.as_string();
                if (s == nullptr || !IsPlainLine(s->get(), 78)) {
                    r.Ctx.Fault(PlaceOf(n), name + " must be one line of at most 78 plain ASCII characters");
                    continue;
                }
                // Each line kept ends in "\n", the last one too. Blank lines are allowed here,
                // unlike in changes.
                p.Description += s->get() + "\n";
            }
        }
    });
}

void ReadIssueTable(TTableReader& root, TIssue& issue) {
    WithTable(root, "issue", true, [&](TTableReader& r) {
        issue.Title = r.String("title");
        issue.Number = r.Int("number", 1, 9999, true, 1);
        if (const auto* d = r.Typed<toml::value<toml::date>>("date", true, toml::node_type::date)) {
            // Streaming a toml::date writes year, month and day with dashes, such as 2026-12-25,
            // so issue.Date holds plain text and no toml type leaves the parser.
            std::ostringstream s;
            s << d->get();
            issue.Date = s.str();
        }
        // The package table sits inside [issue], so faults name its keys as
        // "issue.package.version".
        ReadPackage(r, issue, LineOf(r.Table));
    });
}

void ReadScreens(TTableReader& root, TIssue& issue) {
    WithTable(root, "screens", true, [&](TTableReader& r) {
        issue.Logo = r.Resource("logo");
        issue.Help = r.Resource("help");
        if (const toml::array* a = r.Array("ascii", false)) {
            issue.AsciiLine = LineOf(*a);
            std::size_t i = 0;
            for (const toml::node& n : *a) {
                const std::string name = r.Name("ascii") + "[" + std::to_string(i++) + "]";
                // Elements go through ResourceValue and so obey the same name rule as logo and
                // help; a string that breaks it is still added, beside its fault.
                if (const auto* s = n.as_string())
                    issue.AsciiScreens.push_back(r.ResourceValue(*s, name));
                else
                    r.Ctx.Fault(PlaceOf(n), name + " must be a string, not " + TypeName(n.type()));
            }
        }
    });
}

void ReadTexts(TTableReader& root, TIssue& issue) {
    WithTable(root, "texts", true, [&](TTableReader& r) {
        issue.HelpText = ReadLines(r, "help", issue.HelpTextAt);
        issue.Credits = ReadLines(r, "credits", issue.CreditsAt);
    });
}

// Pages and menus, each a table named by its id under [pages] and [menus].
template <class Fn>
void EachNamedTable(TTableReader& root, std::string_view key, Fn read) {
    WithTable(root, key, false, [&](TTableReader& group) {
        // toml++ keeps the keys of a table sorted, so the tables come in order of id and not of
        // the file: with [pages.b] written before [pages.a], a is read first and gets index 0.
        for (const auto& [id, node] : group.Table) {
            const std::string name(id.str());
            if (!node.is_table()) {
                group.Take(name, false);
                group.Ctx.Fault(PlaceOf(node), group.Name(name) + " must be a table, not " + TypeName(node.type()));
                continue;
            }
            // Take is called for its mark alone. The ids are the author's own choice, and without
            // the mark Finish would report each of them as an unknown key.
            group.Take(name, false);
            TTableReader r(group.Ctx, *node.as_table(), group.Name(name));
            read(name, r);
            r.Finish();
        }
    });
}

void ReadPages(TTableReader& root, TIssue& issue) {
    EachNamedTable(root, "pages", [&](const std::string& id, TTableReader& r) {
        TTextPage page;
        page.Id = id;
        page.Screen = r.Resource("screen");
        page.Text = r.Resource("text");
        page.Window = ReadWindow(r, "window");
        // A draft page is read and checked like the others; DropDrafts is what takes it out.
        page.Draft = r.Bool("draft");
        issue.Pages.push_back(std::move(page));
    });
}

void ReadMenus(TTableReader& root, TIssue& issue) {
    EachNamedTable(root, "menus", [&](const std::string& id, TTableReader& r) {
        TContentMenu menu;
        menu.Id = id;
        menu.Screen = r.Resource("screen");
        menu.Header = r.Resource("header");
        menu.List = ReadList(r, "list");
        menu.Ansi = ReadColours(r, "ansi");
        menu.Ascii = ReadColours(r, "ascii");
        menu.BackText = r.Text("back");
        menu.BackAt = r.At("back");
        EachTable(r, "entries", true, [&](TTableReader& e) {
            TContentEntry entry;
            entry.Text = e.Text("text");
            entry.TextAt = e.At("text");
            entry.Draft = e.Bool("draft");
            entry.File = e.Resource("file");
            entry.Title = e.Text("title");
            entry.Author = e.Text("author", false);
            entry.Category = e.Text("category");
            // The entry is kept even when some of its keys are at fault; their fields then hold
            // empty or fallback values.
            menu.Entries.push_back(std::move(entry));
        });
        issue.Menus.push_back(std::move(menu));
    });
}

void ReadMainMenu(TTableReader& root, TIssue& issue) {
    WithTable(root, "main_menu", true, [&](TTableReader& r) {
        TMainMenu& m = issue.MainMenu;
        m.Screen = r.Resource("screen");
        m.List = ReadList(r, "list");
        m.Ansi = ReadColours(r, "ansi");
        m.Ascii = ReadColours(r, "ascii");
        EachTable(r, "entries", true, [&](TTableReader& e) {
            TMainEntry entry;
            entry.Text = e.Text("text");
            entry.TextAt = e.At("text");
            entry.Draft = e.Bool("draft");
            const std::string opens = e.String("opens");
            // Fetched beside String so that the last branch can tell a string that names nothing
            // from a missing or mistyped key, which is reported elsewhere and would otherwise give
            // a second fault.
            const toml::node* at = e.Table.get("opens");
            const auto page =
                std::find_if(issue.Pages.begin(), issue.Pages.end(), [&](const TTextPage& p) { return p.Id == opens; });
            const auto menu = std::find_if(issue.Menus.begin(), issue.Menus.end(),
                                           [&](const TContentMenu& c) { return c.Id == opens; });
            // "exit" is tried first, then pages, then menus. This order decides what an id used
            // twice opens, and CheckIdsDistinct reports such ids.
            if (opens == "exit") {
                entry.Kind = TOpenKind::Exit;
            } else if (page != issue.Pages.end()) {
                entry.Kind = TOpenKind::Page;
                // The index is a position in issue.Pages, so code that removes or reorders pages
                // has to renumber the entries, as DropDrafts does.
                entry.Index = static_cast<std::size_t>(page - issue.Pages.begin());
            } else if (menu != issue.Menus.end()) {
                entry.Kind = TOpenKind::Menu;
                entry.Index = static_cast<std::size_t>(menu - issue.Menus.begin());
            } else if (at != nullptr && at->is_string()) {
                // The suggestion can come from anything an entry may open, so the candidates are
                // "exit" and the ids of both groups.
                std::vector<std::string> ids{"exit"};
                for (const TTextPage& p : issue.Pages) ids.push_back(p.Id);
                for (const TContentMenu& c : issue.Menus) ids.push_back(c.Id);
                e.Ctx.Fault(PlaceOf(*at), e.Name("opens") + " names no page or menu: \"" + opens.substr(0, 64) +
                                             "\" (\"exit\", or an id under [pages] or [menus])" +
                                             DidYouMean(opens, ids, "\""));
            }
            m.Entries.push_back(std::move(entry));
        });
        // Catches a list that is there but yields no entry, such as entries = [], which has the
        // right type and so passes EachTable without a fault.
        if (m.Entries.empty()) r.Ctx.Fault(PlaceOf(r.Table), r.Name("entries") + " is empty");
    });
}

void ReadTracks(TTableReader& root, TIssue& issue) {
    WithTable(root, "tracks", true, [&](TTableReader& r) {
        TTrackMenu& t = issue.TrackMenu;
        t.Box = r.Resource("box");
        t.List = ReadList(r, "list");
        t.Colours = ReadColours(r, "colours");
        t.CloseText = r.Text("close");
        t.CloseAt = r.At("close");
        t.PlayingAttr = static_cast<std::uint8_t>(r.Int("playing", 0, 255, true, 7));
        t.FreshAttr = static_cast<std::uint8_t>(r.Int("fresh", 0, 255, true, 7));
        t.KeysText = r.Text("keys");
        t.KeysAttr = static_cast<std::uint8_t>(r.Int("keys_attr", 0, 255, true, 7));
        // The list of tracks is optional, while the [tracks] table around it is required; an issue
        // without music still describes the box.
        EachTable(r, "track", false, [&](TTableReader& e) {
            TTrack track;
            track.Title = e.Text("title");
            // Tighter than the limit Text applies. The length is that of the converted text, so an
            // accented letter counts as one. The fault stands at the head of the track's table.
            if (track.Title.Length() > 24)
                e.Ctx.Fault(PlaceOf(e.Table), e.Name("title") + " is longer than 24 characters");
            track.File = e.Resource("file");
            t.Tracks.push_back(std::move(track));
        });
    });
}

// TOML itself refuses the same id twice within one group, so what is left to find are ids shared
// by the two groups or equal to "exit". They matter because ReadMainMenu would stop at the first
// match and the other could not be opened.
void CheckIdsDistinct(TContext& ctx, const TIssue& issue, std::size_t line) {
    for (const TTextPage& p : issue.Pages) {
        const bool clash = p.Id == "exit" || std::any_of(issue.Menus.begin(), issue.Menus.end(),
                                                         [&](const TContentMenu& m) { return m.Id == p.Id; });
        if (clash) ctx.Fault(line, "the id \"" + p.Id + "\" names both a page and a menu (or \"exit\")");
    }
    for (const TContentMenu& m : issue.Menus)
        if (m.Id == "exit") ctx.Fault(line, "a menu cannot be called \"exit\"");
}

// The parser misreads some characters outside ASCII where it looks for
// blanks (between values, in keys, after a multi-line string's line-ending
// backslash), so it is given ASCII only: a character outside ASCII in a
// string in double quotes becomes the escape that stands for it (the same
// text once read), one in a comment a "?", and one anywhere else is a
// fault. Line ends stay where they are, so lines keep their numbers.
std::optional<std::string> EscapeForParser(std::string_view text, TContext& ctx) {
    enum class TState { Plain, Comment, Basic, MultiBasic, Literal, MultiLiteral };
    TState state = TState::Plain;
    std::string out;
    std::size_t line = 1;
    // A character outside ASCII in the wrong place clears this but the scan goes on, so further
    // ones are reported in the same pass. Broken UTF-8 ends the scan at once.
    bool sound = true;
    // Near the end of the text substr returns fewer bytes than s has, so the comparison fails and
    // nothing past the end is read.
    const auto at = [&](std::size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const TUtf8Char ch = DecodeUtf8Char(text.substr(i));
            const std::size_t extra = ch.Length - 1;
            const char32_t u = ch.Code;
            if (ch.Status != TUtf8Status::Whole) {
                ctx.Fault(line, "the manifest is not UTF-8 text");
                return std::nullopt;
            }
            if (state == TState::Basic || state == TState::MultiBasic) {
                char escape[12];
                std::snprintf(escape, sizeof escape, u > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(u));
                out += escape;
            } else if (state == TState::Comment) {
                out += '?';
            } else {
                ctx.Fault(line, "characters outside ASCII may stand only in strings in double quotes and in comments");
                sound = false;
            }
            // The whole character is passed over, not just its first byte. It holds no '\n', so
            // the line count needs no update before the continue.
            i += extra + 1;
            continue;
        }
        std::size_t take = 1;
        switch (state) {
        case TState::Plain:
            if (c == '#') {
                state = TState::Comment;
            } else if (at(i, "\"\"\"")) {
                // Three quotes are tried before one; otherwise the opening of a multi-line string
                // would read as an empty string followed by the start of another.
                state = TState::MultiBasic;
                take = 3;
            } else if (c == '"') {
                state = TState::Basic;
            } else if (at(i, "'''")) {
                state = TState::MultiLiteral;
                take = 3;
            } else if (c == '\'') {
                state = TState::Literal;
            }
            break;
        case TState::Comment:
            if (c == '\n') state = TState::Plain;
            break;
        case TState::Basic:
        case TState::MultiBasic: {
            // An escaped character is the string's, whatever it is.
            const bool escaped = c == '\\' && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80;
            if (escaped) {
                // Both bytes are taken at once, so \" does not close the string, and the second of
                // two backslashes does not begin an escape.
                take = 2;
            } else if (state == TState::Basic && (c == '"' || c == '\n')) {
                // A line end closes a one-line string even without its quote. The scan is then in
                // step again on the next line, and the missing quote is left for the parser to
                // report.
                state = TState::Plain;
            } else if (state == TState::MultiBasic && at(i, "\"\"\"")) {
                state = TState::Plain;
                take = 3;
            }
            break;
        }
        case TState::Literal:
            // Literal strings have no escapes, so a backslash before the quote does not keep it
            // from closing the string.
            if (c == '\'' || c == '\n') state = TState::Plain;
            break;
        case TState::MultiLiteral:
            if (at(i, "'''")) {
                state = TState::Plain;
                take = 3;
            }
            break;
        }
        // Looks through all the bytes taken and not just the first, because an escape pair can end
        // in '\n' when a backslash stands at the end of a line.
        for (std::size_t k = 0; k < take && i + k < text.size(); ++k) {
            if (text[i + k] == '\n') ++line;
        }
        out.append(text.substr(i, take));
        i += take;
    }
    // The faults are already in ctx; without a text ParseManifest stops before the parser.
    if (!sound) return std::nullopt;
    return out;
}

// The byte at a 1-based line and column of text; '\n' past a line's end
// and at the end of the text.
char ByteAt(std::string_view text, std::size_t line, std::size_t column) {
    std::size_t at = 0;
    for (std::size_t l = 1; l < line && at < text.size(); ++at)
        if (text[at] == '\n') ++l;
    for (std::size_t c = 1; c < column && at < text.size() && text[at] != '\n'; ++c) ++at;
    return at < text.size() ? text[at] : '\n';
}

// The parser's wording of a broken manifest, said plainly: what is missing
// or doubled, in the terms an author writes the file in.
std::string PlainParseError(std::string_view description, char at) {
    // The tests match the wording of toml++ and the first hit wins, so their order matters when a
    // description holds more than one phrase. Wording that matches none falls through to the end,
    // where the library's own text is shown after its first ": ".
    const auto has = [&](std::string_view part) { return description.find(part) != std::string_view::npos; };
    // The parser gives the same message for both cases, so the byte at the fault's place decides:
    // a line end means the quote is missing, anything else is a control character inside the
    // string.
    if (has("parsing string: unescaped control") || has("parsing literal string: control"))
        return at == '\n' || at == '\r' ? "the string is not closed: its closing quote is missing before the line ends"
                                        : "the string holds a control character; write it as an escape such as \\u0007";
    if (has("parsing string: encountered end-of-file") || has("literal string: encountered end-of-file"))
        return "the string is not closed before the end of the file";
    if (has("table header: expected ']'")) return "the table's name is not closed: \"]\" is missing";
    if (has("cannot redefine existing")) {
        const std::size_t from = description.find('\'');
        // When there is no first quote, from + 1 wraps round to 0 and the second search finds
        // nothing either, so the test below sees npos.
        const std::size_t to = description.find('\'', from + 1);
        // The name keeps its quotes: a description holding 'title' gives "the key 'title' is given
        // twice".
        const std::string name(from == std::string_view::npos || to == std::string_view::npos
                                   ? std::string_view()
                                   : description.substr(from, to - from + 1));
        return (has("table header") ? "the table " : "the key ") + name + " is given twice";
    }
    if (has("expected '='")) return "a key must be followed by = and its value";
    if (has("expected value")) return "the key has no value after =";
    if (has("array: encountered end-of-file")) return "the list is not closed: \"]\" is missing";
    if (has("inline table: expected key or closing '}'"))
        return "the table in { } is not closed on its line: \"}\" is missing";
    if (has("dangling comma")) return "a comma before \"}\": a table in { } takes no comma after its last value";
    if (has("expected a comment or whitespace"))
        return "only a comment may follow a value on its line (a missing line end, or a comma outside [ ]?)";
    if (has("unknown escape sequence"))
        return "an unknown escape in a string in double quotes; a backslash itself is written \\\\";
    if (has("parsing date")) return "not a date of the form 2026-12-25: " + std::string(description.substr(description.find(": ") + 2));
    if (has("parsing boolean") || has("expected keys, tables") || has("parsing value"))
        return "a value must be a number, a date, true, false, a \"string\", a [list] or a { table }";
    const std::size_t colon = description.find(": ");
    return std::string(colon == std::string_view::npos ? description : description.substr(colon + 2));
}

}  // namespace

std::string FaultText(const TIssueFault& fault) {
    if (fault.File.empty()) return fault.What;
    if (fault.Line == 0) return fault.File + ": " + fault.What;
    const std::string column = fault.Column == 0 ? "" : ":" + std::to_string(fault.Column);
    return fault.File + ":" + std::to_string(fault.Line) + column + ": " + fault.What;
}

std::string FaultLine(const std::string& dir, const TIssueFault& fault) {
    if (fault.File.empty()) return dir + ": " + fault.What;
    const bool slash = !dir.empty() && dir.back() == '/';
    TIssueFault shown = fault;
    // Works on a copy and leaves the caller's fault as it was. Both "issue" and "issue/" lead to
    // "issue/a.toml", without a doubled slash.
    shown.File = dir.empty() ? fault.File : dir + (slash ? "" : "/") + fault.File;
    return FaultText(shown);
}

void DropDrafts(TIssue& issue) {
    // Maps the old position of each page to its new one, or to SIZE_MAX for a draft. Pages A, B
    // (draft) and C give 0, SIZE_MAX and 1, so a main menu entry with index 2 is changed to 1 and
    // one that opened B is dropped.
    std::vector<std::size_t> newIndex;
    std::vector<TTextPage> pages;
    for (TTextPage& p : issue.Pages) {
        // Has to come before the page is moved: pages.size() is the position the page is about to
        // take.
        newIndex.push_back(p.Draft ? SIZE_MAX : pages.size());
        if (!p.Draft) pages.push_back(std::move(p));
    }
    issue.Pages = std::move(pages);
    std::vector<TMainEntry> entries;
    for (TMainEntry& e : issue.MainMenu.Entries) {
        if (e.Kind == TOpenKind::Page && e.Index < newIndex.size()) e.Index = newIndex[e.Index];
        // An entry goes when it is a draft itself or when the page it opens was one, so no entry
        // is left pointing at a removed page.
        if (!e.Draft && e.Index != SIZE_MAX) entries.push_back(std::move(e));
    }
    issue.MainMenu.Entries = std::move(entries);
    // Menus lose entries but are never removed themselves, so main menu indexes into issue.Menus
    // stay right without renumbering.
    for (TContentMenu& m : issue.Menus)
        std::erase_if(m.Entries, [](const TContentEntry& e) { return e.Draft; });
}

TManifestResult ParseManifest(std::string_view text, const std::string& file) {
    TManifestResult result;
    TContext ctx{file, {}};
    const std::optional<std::string> escaped = EscapeForParser(text, ctx);
    // Here and after a parse error Issue keeps its defaults, as no table has been read yet.
    if (!escaped) {
        result.Faults = std::move(ctx.Faults);
        return result;
    }
    toml::table root;
    try {
        root = toml::parse(*escaped, file);
    } catch (const toml::parse_error& e) {
        const toml::source_position at = e.source().begin;
        // EscapeForParser keeps the line ends where they were, so the line found in the escaped
        // text is also the line in the author's file. The byte is looked up in the escaped text,
        // which is what the parser saw.
        ctx.Fault(TManifestPlace{at.line, at.column},
                  PlainParseError(e.description(), ByteAt(*escaped, at.line, at.column)));
        result.Faults = std::move(ctx.Faults);
        return result;
    }
    TIssue& issue = result.Issue;
    // The empty path makes top-level keys appear without a leading dot. The reader refers to root
    // and ctx, which both live until the function returns.
    TTableReader r(ctx, root, "");
    ReadIssueTable(r, issue);
    ReadScreens(r, issue);
    ReadTexts(r, issue);
    // Pages and menus first: the main menu's entries name them.
    ReadPages(r, issue);
    ReadMenus(r, issue);
    ReadMainMenu(r, issue);
    ReadTracks(r, issue);
    // Comes after the last top-level table has been asked for, so what it reports as unknown are
    // names that none of the functions above takes, such as a misspelt [menu].
    r.Finish();
    CheckIdsDistinct(ctx, issue, 1);
    // In the order of the file, so that the first one read is the first one met.
    std::stable_sort(ctx.Faults.begin(), ctx.Faults.end(),
                     [](const TIssueFault& a, const TIssueFault& b) { return a.Line < b.Line; });
    result.Faults = std::move(ctx.Faults);
    return result;
}

bool HasAsciiVariant(const TIssue& issue, std::string_view screen) {
    return std::any_of(issue.AsciiScreens.begin(), issue.AsciiScreens.end(), [&](const TResourceRef& r) {
        // The form of std::equal with both ends compares lengths as well, so "LOGO" does not match
        // "LOGO2". ASCII letters are folded to lower case on both sides, so "Logo" matches "LOGO".
        return std::equal(r.Name.begin(), r.Name.end(), screen.begin(), screen.end(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
        });
    });
}
