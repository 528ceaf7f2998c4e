// statics_test.cpp: no routine keeps a value in static storage.  What the engine
// remembers from one call to the next lives in the problem state (STATE::KEEP), so
// that a fresh state is a fresh start and two states never meet; a mutable static or
// namespace-scope variable would undo that without any other test noticing at once.
//
// The scan reads the C++ sources of the listed folders as declarations: comments,
// literals and preprocessor lines are dropped; it reports
//   - every `static` or `thread_local` declaration of a variable that is not const
//     (function-local, namespace-scope or a class member), and
//   - every variable declared at namespace scope that is not const (with `extern`,
//     `inline` or none).
// A pointer is const only when the pointer itself is (`const char* const`).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool idchar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// The source with comments, string and character literals and preprocessor lines
// replaced by blanks (line ends kept, so that positions keep their line numbers).
std::string code_only(const std::string& src)
{
    std::string out = src;
    const size_t n = src.size();
    size_t i = 0;
    bool line_start = true;
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        const char c = src[i];
        if (line_start && c == '#') {  // a preprocessor line, with its continuations
            size_t e = i;
            while (e < n && !(src[e] == '\n' && src[e - 1] != '\\')) ++e;
            blank(i, e);
            i = e;
            continue;
        }
        if (c == '\n') line_start = true;
        else if (c != ' ' && c != '\t' && c != '\r') line_start = false;
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            size_t e = src.find('\n', i);
            if (e == std::string::npos) e = n;
            blank(i, e);
            i = e;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            size_t e = src.find("*/", i + 2);
            e = e == std::string::npos ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' && (i == 0 || !idchar(src[i - 1]))) {
            const size_t open = src.find('(', i + 2);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            size_t e = src.find(close, open);
            e = e == std::string::npos ? n : e + close.size();
            blank(i + 1, e);  // the R stays, the literal goes
            i = e;
        } else if (c == '"' || (c == '\'' && (i == 0 || !idchar(src[i - 1])))) {
            size_t e = i + 1;
            while (e < n && src[e] != c) e += src[e] == '\\' ? 2 : 1;
            blank(i + 1, e);  // the quotes stay: a literal still ends an expression
            i = e + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool has_word(const std::string& s, const std::string& w)
{
    for (size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + 1)) {
        const bool before = p == 0 || !idchar(s[p - 1]);
        const bool after = p + w.size() >= s.size() || !idchar(s[p + w.size()]);
        if (before && after) return true;
    }
    return false;
}

// Is the declaration (its text up to the name, initialiser cut off) one of a constant?
// const or constexpr, and for a pointer a const after the last '*'.
bool is_const(const std::string& decl)
{
    if (has_word(decl, "constexpr") || has_word(decl, "constinit")) return has_word(decl, "constexpr");
    const size_t star = decl.find_last_of('*');
    if (star == std::string::npos) return has_word(decl, "const");
    return has_word(decl.substr(star), "const");
}

// The head of a declaration statement: its text before the initialiser ('=', or a
// '{' or '(' that opens one) at bracket depth 0.
std::string head(const std::string& stmt)
{
    int depth = 0;
    for (size_t k = 0; k < stmt.size(); ++k) {
        const char c = stmt[k];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (depth == 0 && (c == '=' || c == '{' || c == '(' || c == ':')) {
            if (c == ':' && k + 1 < stmt.size() && stmt[k + 1] == ':') { ++k; continue; }
            return stmt.substr(0, k);
        }
    }
    return stmt;
}

// Is a statement (ended by ';', its braced parts reduced to "{}") a variable
// declaration, rather than a function declaration, a type, an alias or a using?
bool is_variable(const std::string& stmt)
{
    std::istringstream is(stmt);
    std::string first;
    is >> first;
    if (first.empty()) return false;
    for (const char* w : {"using", "typedef", "template", "namespace", "friend", "return",
                          "static_assert", "enum", "public", "private", "protected"})
        if (first == w) return false;
    if (first == "struct" || first == "class" || first == "union") {
        // A type (or its forward declaration) unless a name follows its body.
        const size_t close = stmt.rfind('}');
        if (close == std::string::npos) return false;
        return stmt.find_first_not_of(" \t\n", close + 1) != std::string::npos;
    }
    // A '(' before any '=' at depth 0 makes a function declaration ("int F(int);");
    // a parenthesised initialiser of a variable is not written in this code.
    const std::string h = head(stmt);
    const size_t cut = h.size();
    if (cut < stmt.size() && stmt[cut] == '(') return false;
    if (has_word(h, "operator")) return false;
    return true;
}

struct FINDING {
    std::string where;  // file:line
    std::string text;
};

// The findings of one source text.
std::vector<FINDING> scan(const std::string& name, const std::string& src)
{
    const std::string code = code_only(src);
    std::vector<FINDING> out;
    auto line_of = [&](size_t p) { return 1 + (int)std::count(code.begin(), code.begin() + p, '\n'); };
    auto report = [&](size_t at, const std::string& stmt) {
        std::string t = stmt;
        std::replace(t.begin(), t.end(), '\n', ' ');
        t.erase(0, t.find_first_not_of(' '));
        out.push_back({name + ":" + std::to_string(line_of(at)), t});
    };

    // Kinds of the open braces: namespace, or anything else (a type, a function, an
    // initialiser); and the statement text gathered at namespace scope.
    enum KIND { NS, OTHER };
    std::vector<KIND> scopes;
    std::string stmt;  // at namespace scope: the statement so far, bodies as "{}"
    size_t stmt_at = 0;
    int other_depth = 0;  // open braces inside the current non-namespace construct
    const size_t n = code.size();

    // 1. Every static or thread_local declaration, wherever it stands.
    for (const char* kw : {"static", "thread_local"}) {
        const std::string w = kw;
        for (size_t p = code.find(w); p != std::string::npos; p = code.find(w, p + 1)) {
            if ((p > 0 && idchar(code[p - 1])) || (p + w.size() < n && idchar(code[p + w.size()])))
                continue;  // static_cast, static_assert, ...
            // The declaration runs to the first ';' or '{' or ')' at depth 0 after it.
            size_t e = p;
            int depth = 0;
            for (; e < n; ++e) {
                const char c = code[e];
                if (c == '(' || c == '[') ++depth;
                if (c == ')' || c == ']') {
                    if (depth == 0) break;
                    --depth;
                }
                if (depth == 0 && (c == ';' || c == '{' || c == ',')) break;
            }
            std::string decl = code.substr(p, e - p);
            if (code[e] == '{') decl += "{}";
            if (!is_variable(decl)) continue;
            if (is_const(head(decl))) continue;
            report(p, decl);
        }
    }

    // 2. Variables at namespace scope.
    for (size_t i = 0; i < n; ++i) {
        const char c = code[i];
        const bool at_ns = other_depth == 0;
        if (!at_ns) {
            if (c == '{') ++other_depth;
            if (c == '}' && --other_depth == 0) {
                stmt += "{}";
                // A function or type body ends its statement unless a ';' or a
                // declarator follows ("struct X {...} x;", "int A[] = {...};").
                const std::string h = head(stmt);
                const bool initialiser = h.size() < stmt.size() && stmt[h.size()] == '=';
                std::istringstream is(stmt);
                std::string first;
                is >> first;
                const bool type = first == "struct" || first == "class" || first == "union" || first == "enum";
                const bool brace_init = !initialiser && !type && stmt.find('(') == std::string::npos;
                if (!initialiser && !type && !brace_init) stmt.clear();  // a function body
            }
            continue;
        }
        if (stmt.find_first_not_of(" \t\n") == std::string::npos) stmt_at = i;
        if (c == '{') {
            const std::string h = stmt;
            std::string t = h;
            t.erase(0, t.find_first_not_of(" \t\n"));
            if (t.rfind("namespace", 0) == 0 || t.rfind("extern", 0) == 0) {
                if (t.rfind("extern", 0) == 0 && t.find('"') == std::string::npos) {
                    other_depth = 1;  // "extern int X{...}" is no linkage block
                    continue;
                }
                scopes.push_back(NS);
                stmt.clear();
                continue;
            }
            other_depth = 1;
            continue;
        }
        if (c == '}') {  // the end of a namespace
            if (!scopes.empty()) scopes.pop_back();
            stmt.clear();
            continue;
        }
        if (c == ';') {
            if (is_variable(stmt) && !is_const(head(stmt)) && !has_word(stmt, "static") &&
                !has_word(stmt, "thread_local"))
                report(stmt_at, stmt);
            stmt.clear();
            continue;
        }
        stmt += c;
    }
    return out;
}

std::vector<FINDING> scan_folder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<FINDING> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(std::string(EQ_SOURCE_DIR) + "/" + folder)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string rel = fs::relative(f, EQ_SOURCE_DIR).string();
        for (FINDING& x : scan(rel, ss.str())) out.push_back(std::move(x));
    }
    return out;
}

std::string listing(const std::vector<FINDING>& f)
{
    std::string s;
    for (const FINDING& x : f) s += "  " + x.where + ": " + x.text + "\n";
    return s;
}

TEST(Statics, TheScannerSeesWhatItLooksFor)
{
    // The scanner itself, on the forms it must report and the ones it must not.
    struct CASE { const char* src; int found; };
    const CASE cases[] = {
        {"int F() { static int N = 0; return ++N; }", 1},
        {"void F() { static double A[3]; }", 1},
        {"void F() { static const double X = 1.0; static constexpr int M = 2; }", 0},
        {"void F() { static const char* P = nullptr; }", 1},
        {"void F() { static const char* const P = nullptr; }", 0},
        {"void F() { thread_local int N = 0; }", 1},
        {"namespace a { namespace { double D = 0.0, E = 1.0; } }", 1},
        {"namespace a { arr1<int, 3> X{}; }", 1},
        {"namespace a { struct Q { int A; }; Q G; }", 1},
        {"namespace a { struct Q { int A; } G; }", 1},
        {"extern int K;", 1},
        {"inline int K = 0;", 1},
        {"namespace a { const double X = std::log(1e300); constexpr int N = 3; }", 0},
        {"namespace a { int F(int X); int G(int X) { int L = X; return L; } }", 0},
        {"namespace a { struct S { static constexpr int C = 1; static int F(); int M = 0; }; }", 0},
        {"namespace a { struct S { static int COUNT; }; }", 1},
        {"namespace a { using X = int; enum class K { A, B }; template <class T> T F(T); }", 0},
        {"// static int N = 0;\nint F() { return static_cast<int>(1.0); }", 0},
        {"void F() { WRITE(U, \"(' static int X = 0;')\"); }", 0},
        {"namespace a { const int T[] = {1, 2}; int U[] = {1, 2}; }", 1},
        {"#define X static int N\nnamespace a { }", 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ((int)scan("case", c.src).size(), c.found) << listing(scan("case", c.src));
    }
}

// The folders that keep no values in static storage (with all their subfolders);
// the scan of each must be empty.
const char* const CLEAN[] = {"common", "species", "solver", "manager", "thermin"};

TEST(Statics, NoMutableStaticOrNamespaceVariable)
{
    for (const char* f : CLEAN) {
        SCOPED_TRACE(f);
        const std::vector<FINDING> found = scan_folder(f);
        EXPECT_TRUE(found.empty()) << listing(found);
    }
}

}  // namespace
