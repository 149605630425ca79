#include "engine/issue_manifest.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#define TOML_EXCEPTIONS 1
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include "term/cp437.h"
#include "text/utf8.h"

namespace {

// What one read of a manifest collects: the file's name and its faults.
struct TContext {
    std::string File;
    std::vector<TIssueFault> Faults;

    void Fault(std::size_t line, std::string what) { Faults.push_back({File, line, std::move(what)}); }
};

std::size_t LineOf(const toml::node& node) { return node.source().begin.line; }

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
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const TUtf8Char ch = DecodeUtf8Char(utf8.substr(i));
        if (ch.Status != TUtf8Status::Whole) return std::nullopt;
        i += ch.Length;
        const char32_t u = ch.Code;
        if (u < 0x20 || u == 0x7F) return std::nullopt;  // control characters have no place in a label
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
    TTableReader(TContext& ctx, const toml::table& table, std::string path)
        : Ctx(ctx), Table(table), Path(std::move(path)) {}

    // The node at key; a missing required key is a fault.
    const toml::node* Take(std::string_view key, bool required) {
        Seen.insert(std::string(key));
        const toml::node* node = Table.get(key);
        if (node == nullptr && required) Ctx.Fault(LineOf(Table), "missing key " + Name(key));
        return node;
    }

    template <class T>
    const T* Typed(std::string_view key, bool required, toml::node_type type) {
        const toml::node* node = Take(key, required);
        if (node == nullptr) return nullptr;
        if (node->type() != type) {
            Ctx.Fault(LineOf(*node), Name(key) + " must be " + TypeName(type) + ", not " + TypeName(node->type()));
            return nullptr;
        }
        return node->as<T>();
    }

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

    TText ScreenText(const toml::value<std::string>& s, const std::string& name) {
        const std::optional<std::string> cp = ToCp437(s.get());
        if (!cp) {
            Ctx.Fault(LineOf(s), name + " holds a character that code page 437 does not have");
            return {};
        }
        if (cp->size() > TText::Capacity)
            Ctx.Fault(LineOf(s), name + " is longer than " + std::to_string(TText::Capacity) + " characters");
        return TText(*cp);
    }

    std::int64_t Int(std::string_view key, std::int64_t low, std::int64_t high, bool required = true,
                     std::int64_t fallback = 0) {
        const auto* v = Typed<toml::value<std::int64_t>>(key, required, toml::node_type::integer);
        if (v == nullptr) return fallback;
        if (v->get() < low || v->get() > high) {
            Ctx.Fault(LineOf(*v), Name(key) + " must be from " + std::to_string(low) + " to " + std::to_string(high) +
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

    TResourceRef ResourceValue(const toml::value<std::string>& s, const std::string& name) {
        const std::string& v = s.get();
        const bool ok = !v.empty() && v.size() <= 64 && std::all_of(v.begin(), v.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (!ok)
            Ctx.Fault(LineOf(s), name + " must be a file name without its extension: letters, digits and _ (\"" +
                                     v.substr(0, 64) + "\")");
        return {v, LineOf(s)};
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

    void Finish() {
        for (const auto& [key, node] : Table) {
            if (!Seen.contains(std::string(key.str())))
                Ctx.Fault(key.source().begin.line != 0 ? key.source().begin.line : LineOf(node),
                          "unknown key " + Name(key.str()));
        }
    }

    TContext& Ctx;
    const toml::table& Table;
    std::string Path;
    std::set<std::string> Seen;
};

// Calls read(reader) on the table at key when it is there, then reports its unknown keys.
template <class Fn>
void WithTable(TTableReader& parent, std::string_view key, bool required, Fn read) {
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
        const std::string name = parent.Name(key) + "[" + std::to_string(i++) + "]";
        if (!n.is_table()) {
            parent.Ctx.Fault(LineOf(n), name + " must be a table, not " + TypeName(n.type()));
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
        if (p.X + p.Width - 1 > 80) r.Ctx.Fault(LineOf(r.Table), r.Path + " runs past column 80");
        if (p.Y + p.Rows - 1 > 25) r.Ctx.Fault(LineOf(r.Table), r.Path + " runs past row 25");
    });
    return p;
}

TTextWindow ReadWindow(TTableReader& parent, std::string_view key) {
    TTextWindow w;
    WithTable(parent, key, true, [&](TTableReader& r) {
        w.X = static_cast<std::uint8_t>(r.Int("x", 1, 80, true, 1));
        w.Y = static_cast<std::uint8_t>(r.Int("y", 1, 25, true, 1));
        w.Width = static_cast<std::uint8_t>(r.Int("width", 2, 80, true, 80));
        w.Height = static_cast<std::uint8_t>(r.Int("height", 0, 24, true, 1));
        if (w.X + w.Width - 1 > 80) r.Ctx.Fault(LineOf(r.Table), r.Path + " runs past column 80");
        if (w.Y + w.Height > 25) r.Ctx.Fault(LineOf(r.Table), r.Path + " runs past row 25");
    });
    return w;
}

TMenuColours ReadColours(TTableReader& parent, std::string_view key) {
    TMenuColours c;
    WithTable(parent, key, true, [&](TTableReader& r) {
        c.HiColor = r.Text("hi");
        c.LoColor = r.Text("lo");
        c.WaveAttr = static_cast<std::uint8_t>(r.Int("wave", 0, 255, true, 15));
    });
    return c;
}

// A text of several lines: a list of strings, each one screen line.
std::vector<TText> ReadLines(TTableReader& r, std::string_view key) {
    std::vector<TText> lines;
    const toml::array* a = r.Array(key);
    if (a == nullptr) return lines;
    std::size_t i = 0;
    for (const toml::node& n : *a) {
        const std::string name = r.Name(key) + "[" + std::to_string(i++) + "]";
        if (const auto* s = n.as_string())
            lines.push_back(r.ScreenText(*s, name));
        else
            r.Ctx.Fault(LineOf(n), name + " must be a string, not " + TypeName(n.type()));
    }
    return lines;
}

bool IsPackageName(const std::string& s) {
    return s.size() >= 2 && s.size() <= 40 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= '0' && s[0] <= '9')) &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
           });
}

bool IsVersion(const std::string& s) {
    return !s.empty() && s.size() <= 40 && s[0] >= '0' && s[0] <= '9' && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.' || c == '~';
    });
}

// Package texts go into control files, CMake, a man page and a changelog:
// plain printable ASCII on one line, without the quotes, backslashes, "$"
// and ";" those formats would take as their own.
bool IsPlainLine(const std::string& s, std::size_t longest) {
    return s.size() <= longest && std::all_of(s.begin(), s.end(), [](char c) {
               return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '$' && c != '`' && c != ';';
           });
}

void ReadPackage(TTableReader& parent, TIssue& issue, std::size_t line) {
    TIssuePackage& p = issue.Package;
    WithTable(parent, "package", true, [&](TTableReader& r) {
        const auto check = [&](std::string_view key, bool ok, const char* rule) {
            if (!ok) r.Ctx.Fault(r.Table.get(key) ? LineOf(*r.Table.get(key)) : line, r.Name(key) + " must be " + rule);
        };
        p.Name = r.String("name");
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
                if (s == nullptr || !IsPlainLine(s->get(), 400) || s->get().empty()) {
                    r.Ctx.Fault(LineOf(n), name + " must be a line of plain ASCII");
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
                    r.Ctx.Fault(LineOf(n), name + " must be one line of at most 78 plain ASCII characters");
                    continue;
                }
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
            std::ostringstream s;
            s << d->get();
            issue.Date = s.str();
        }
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
                if (const auto* s = n.as_string())
                    issue.AsciiScreens.push_back(r.ResourceValue(*s, name));
                else
                    r.Ctx.Fault(LineOf(n), name + " must be a string, not " + TypeName(n.type()));
            }
        }
    });
}

void ReadTexts(TTableReader& root, TIssue& issue) {
    WithTable(root, "texts", true, [&](TTableReader& r) {
        issue.HelpText = ReadLines(r, "help");
        issue.Credits = ReadLines(r, "credits");
    });
}

// Pages and menus, each a table named by its id under [pages] and [menus].
template <class Fn>
void EachNamedTable(TTableReader& root, std::string_view key, Fn read) {
    WithTable(root, key, false, [&](TTableReader& group) {
        for (const auto& [id, node] : group.Table) {
            const std::string name(id.str());
            if (!node.is_table()) {
                group.Take(name, false);
                group.Ctx.Fault(LineOf(node), group.Name(name) + " must be a table, not " + TypeName(node.type()));
                continue;
            }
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
        EachTable(r, "entries", true, [&](TTableReader& e) {
            TContentEntry entry;
            entry.Text = e.Text("text");
            entry.File = e.Resource("file");
            entry.Title = e.Text("title");
            entry.Author = e.Text("author", false);
            entry.Category = e.Text("category");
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
            const std::string opens = e.String("opens");
            const toml::node* at = e.Table.get("opens");
            const auto page =
                std::find_if(issue.Pages.begin(), issue.Pages.end(), [&](const TTextPage& p) { return p.Id == opens; });
            const auto menu = std::find_if(issue.Menus.begin(), issue.Menus.end(),
                                           [&](const TContentMenu& c) { return c.Id == opens; });
            if (opens == "exit") {
                entry.Kind = TOpenKind::Exit;
            } else if (page != issue.Pages.end()) {
                entry.Kind = TOpenKind::Page;
                entry.Index = static_cast<std::size_t>(page - issue.Pages.begin());
            } else if (menu != issue.Menus.end()) {
                entry.Kind = TOpenKind::Menu;
                entry.Index = static_cast<std::size_t>(menu - issue.Menus.begin());
            } else if (at != nullptr && at->is_string()) {
                e.Ctx.Fault(LineOf(*at), e.Name("opens") + " names no page or menu: \"" + opens.substr(0, 64) +
                                             "\" (\"exit\", or an id under [pages] or [menus])");
            }
            m.Entries.push_back(std::move(entry));
        });
        if (m.Entries.empty()) r.Ctx.Fault(LineOf(r.Table), r.Name("entries") + " is empty");
    });
}

void ReadTracks(TTableReader& root, TIssue& issue) {
    WithTable(root, "tracks", true, [&](TTableReader& r) {
        TTrackMenu& t = issue.TrackMenu;
        t.Box = r.Resource("box");
        t.List = ReadList(r, "list");
        t.Colours = ReadColours(r, "colours");
        t.CloseText = r.Text("close");
        t.PlayingAttr = static_cast<std::uint8_t>(r.Int("playing", 0, 255, true, 7));
        t.FreshAttr = static_cast<std::uint8_t>(r.Int("fresh", 0, 255, true, 7));
        t.KeysText = r.Text("keys");
        t.KeysAttr = static_cast<std::uint8_t>(r.Int("keys_attr", 0, 255, true, 7));
        EachTable(r, "track", false, [&](TTableReader& e) {
            TTrack track;
            track.Title = e.Text("title");
            if (track.Title.Length() > 24)
                e.Ctx.Fault(LineOf(e.Table), e.Name("title") + " is longer than 24 characters");
            track.File = e.Resource("file");
            t.Tracks.push_back(std::move(track));
        });
    });
}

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
    bool sound = true;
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
            i += extra + 1;
            continue;
        }
        std::size_t take = 1;
        switch (state) {
        case TState::Plain:
            if (c == '#') {
                state = TState::Comment;
            } else if (at(i, "\"\"\"")) {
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
                take = 2;
            } else if (state == TState::Basic && (c == '"' || c == '\n')) {
                state = TState::Plain;
            } else if (state == TState::MultiBasic && at(i, "\"\"\"")) {
                state = TState::Plain;
                take = 3;
            }
            break;
        }
        case TState::Literal:
            if (c == '\'' || c == '\n') state = TState::Plain;
            break;
        case TState::MultiLiteral:
            if (at(i, "'''")) {
                state = TState::Plain;
                take = 3;
            }
            break;
        }
        for (std::size_t k = 0; k < take && i + k < text.size(); ++k) {
            if (text[i + k] == '\n') ++line;
        }
        out.append(text.substr(i, take));
        i += take;
    }
    if (!sound) return std::nullopt;
    return out;
}

}  // namespace

std::string FaultText(const TIssueFault& fault) {
    if (fault.Line == 0) return fault.File + ": " + fault.What;
    return fault.File + ":" + std::to_string(fault.Line) + ": " + fault.What;
}

TManifestResult ParseManifest(std::string_view text, const std::string& file) {
    TManifestResult result;
    TContext ctx{file, {}};
    const std::optional<std::string> escaped = EscapeForParser(text, ctx);
    if (!escaped) {
        result.Faults = std::move(ctx.Faults);
        return result;
    }
    toml::table root;
    try {
        root = toml::parse(*escaped, file);
    } catch (const toml::parse_error& e) {
        ctx.Fault(e.source().begin.line, std::string(e.description()));
        result.Faults = std::move(ctx.Faults);
        return result;
    }
    TIssue& issue = result.Issue;
    TTableReader r(ctx, root, "");
    ReadIssueTable(r, issue);
    ReadScreens(r, issue);
    ReadTexts(r, issue);
    // Pages and menus first: the main menu's entries name them.
    ReadPages(r, issue);
    ReadMenus(r, issue);
    ReadMainMenu(r, issue);
    ReadTracks(r, issue);
    r.Finish();
    CheckIdsDistinct(ctx, issue, 1);
    result.Faults = std::move(ctx.Faults);
    return result;
}

bool HasAsciiVariant(const TIssue& issue, std::string_view screen) {
    return std::any_of(issue.AsciiScreens.begin(), issue.AsciiScreens.end(), [&](const TResourceRef& r) {
        return std::equal(r.Name.begin(), r.Name.end(), screen.begin(), screen.end(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
        });
    });
}
