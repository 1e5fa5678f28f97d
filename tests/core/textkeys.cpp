/*
 * Finds the language keys a source tree uses by reading its C++ text as tokens, without compiling
 * it. CollectTextKeys first tokenises the files, pairs brackets and finds functions, then gathers
 * constants, and only then follows calls. Starting from TranslateText, Collector::Pass runs until
 * it finds no more functions that hand a parameter on as the key; a last pass reports keys, number
 * families and the calls it could not resolve. Two further functions read keys from web pages and
 * from their script of language tables with regular expressions.
 */
#include "textkeys.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// ---- Tokens of C++ text ----

struct Token
{
    enum Kind { Ident, String, Number, Punct } kind;
    QString text; // a string literal's content, without quotes
    // Line on which the token was pushed; for joined literals it is that of the first one. Pass
    // puts it into the "path:line" it reports.
    int line = 0;
};

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == '_';
}
bool IsIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == '_';
}

// Comments and preprocessor lines leave no tokens, so a call in a comment or in a macro body is
// not counted as a use.
QVector<Token> Tokenize(const QString &src)
{
    QVector<Token> tokens;
    int line = 1;
    const qsizetype n = src.size();
    qsizetype i = 0;
    // Joining matters later: Evaluate and TableValues take a text to be exactly one token, so
    // "Save" " as" has to arrive as "Save as".
    const auto push = [&](Token::Kind kind, const QString &text) {
        // Adjacent literals are one literal.
        if (kind == Token::String && !tokens.isEmpty() && tokens.back().kind == Token::String)
            tokens.back().text += text;
        else
            tokens.push_back({kind, text, line});
    };
    // Starts with i on the opening quote and ends one past the closing one. An escaped quote is
    // taken as text and does not end the literal. An unterminated literal stops at the end of the
    // source.
    const auto quoted = [&](QChar quote) {
        QString text;
        ++i;
        while (i < n && src[i] != quote) {
            if (src[i] == '\\' && i + 1 < n) {
                const QChar e = src[i + 1];
                text += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e == 'r' ? QChar('\r') : e;
                i += 2;
                continue;
            }
            if (src[i] == '\n')
                ++line;
            text += src[i++];
        }
        ++i;
        return text;
    };
    // True until the first token of a line. A # counts as a directive only then, after nothing but
    // blanks.
    bool lineStart = true;
    while (i < n) {
        const QChar c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') { // preprocessor line, with its continuations
            while (i < n && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n && src[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) {
                if (src[i] == '\n')
                    ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (IsIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && IsIdentPart(src[i]))
                ++i;
            const QString word = src.mid(start, i - start);
            // A prefix counts only directly before the quote. Without this check, L"x" would give
            // an identifier and a string, two tokens where one expression is expected.
            static const QStringList prefixes = {"u8", "u", "U", "L", "R", "u8R", "uR", "UR", "LR"};
            if (i < n && src[i] == '"' && prefixes.contains(word)) {
                if (word.endsWith('R')) { // raw literal R"delim( ... )delim"
                    // For R"x(a)x" the delimiter is x and the text is a, ended only by )x". Quotes
                    // and backslashes inside are kept as they are.
                    const qsizetype open = src.indexOf('(', i);
                    const QString delim = src.mid(i + 1, open - i - 1);
                    const QString close = ')' + delim + '"';
                    const qsizetype end = src.indexOf(close, open);
                    const QString text = src.mid(open + 1, end - open - 1);
                    // Pushed before the line count moves on, so the token carries the line where
                    // the raw literal starts.
                    push(Token::String, text);
                    line += int(text.count('\n'));
                    i = end + close.size();
                } else {
                    push(Token::String, quoted('"'));
                }
                continue;
            }
            push(Token::Ident, word);
            continue;
        }
        if (c.isDigit()) {
            const qsizetype start = i;
            // Letters belong to the number too, so 0x1F stays one token. Digit separators are
            // dropped below: 1'000 becomes 1000.
            while (i < n && (IsIdentPart(src[i]) || src[i] == '.' || src[i] == '\''))
                ++i;
            push(Token::Number, src.mid(start, i - start).remove('\''));
            continue;
        }
        if (c == '"') {
            push(Token::String, quoted('"'));
            continue;
        }
        if (c == '\'') {
            // The content is read and thrown away, because a '(' or '"' in a character literal
            // would upset bracket matching or start a string. The token pushed instead equals no
            // bracket or separator.
            quoted('\'');
            push(Token::Punct, QStringLiteral("'c'"));
            continue;
        }
        // These two stay whole because the function search and the member access test for them.
        // Other operators come as single characters, so "==" is two "=" tokens.
        if (i + 1 < n && ((c == '-' && src[i + 1] == '>') || (c == ':' && src[i + 1] == ':'))) {
            push(Token::Punct, src.mid(i, 2));
            i += 2;
            continue;
        }
        push(Token::Punct, QString(c));
        ++i;
    }
    return tokens;
}

// ---- Files, functions, constants ----

struct Function
{
    QString name; // empty for an unnamed lambda
    QStringList params;
    int bodyBegin = 0, bodyEnd = 0; // token indexes of the braces
};

struct SourceFile
{
    QString path;
    bool header = false;
    QVector<Token> tokens;
    // Parallel to tokens. A value greater than its own index marks an opening bracket, which is
    // how scans decide to jump over a group.
    QVector<int> match; // index of the matching bracket, -1 elsewhere
    QVector<Function> functions;
    // Names with a constant text, by name. Evaluate asks here before it asks the constants from
    // headers.
    QHash<QString, QString> constants;
};

// Literals are left out so that a text such as "(" or "," is never taken for code.
bool Is(const Token &t, const char *text)
{
    return t.text == QLatin1String(text) && t.kind != Token::String;
}

// One stack serves all three kinds of bracket, so the pairing relies on properly nested source. A
// closer with nothing open is ignored, and an opener without a partner keeps -1, which callers
// test before using the index.
void MatchBrackets(SourceFile &f)
{
    f.match.fill(-1, f.tokens.size());
    QVector<int> stack;
    for (int i = 0; i < f.tokens.size(); ++i) {
        const Token &t = f.tokens[i];
        if (t.kind != Token::Punct)
            continue;
        if (t.text == "(" || t.text == "[" || t.text == "{") {
            stack.push_back(i);
        } else if ((t.text == ")" || t.text == "]" || t.text == "}") && !stack.isEmpty()) {
            const int open = stack.takeLast();
            f.match[open] = i;
            f.match[i] = open;
        }
    }
}

// The top-level parts of [begin, end) split at commas.
QVector<std::pair<int, int>> SplitTopLevel(const SourceFile &f, int begin, int end, const char *separator = ",")
{
    QVector<std::pair<int, int>> parts;
    int start = begin;
    for (int i = begin; i < end; ++i) {
        const Token &t = f.tokens[i];
        if (t.kind == Token::Punct && (t.text == "(" || t.text == "[" || t.text == "{") && f.match[i] > i) {
            i = f.match[i];
            continue;
        }
        if (Is(t, separator)) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    if (start < end || !parts.isEmpty())
        parts.push_back({start, end});
    return parts;
}

// The name a declaration gives: the last identifier outside brackets, before any "=".
QString DeclaredName(const SourceFile &f, int begin, int end)
{
    QString name;
    for (int i = begin; i < end; ++i) {
        const Token &t = f.tokens[i];
        if (Is(t, "="))
            break;
        if (t.kind == Token::Punct && (t.text == "(" || t.text == "[" || t.text == "{") && f.match[i] > i) {
            i = f.match[i];
            continue;
        }
        if (t.kind == Token::Ident)
            name = t.text;
    }
    return name;
}

// Used in two ways: these words before "(" are no function names, and one of them before a name,
// as in "return Foo(x)", shows a call and not a declaration.
bool IsKeyword(const QString &word)
{
    static const QSet<QString> words = {"if",      "while",         "for",  "switch", "catch",  "return", "sizeof",   "decltype",
                                        "alignof", "static_assert", "case", "new",    "delete", "throw",  "co_return"};
    return words.contains(word);
}

// Returns the index of the opening brace, or -1 if something else comes first. The ";" of a
// declaration gives -1, and so does the ")" after Foo(x) in "if (Foo(x)) {".
int SkipToBody(const SourceFile &f, int i)
{
    // After a parameter list: qualifiers and a trailing return type, up to the body's brace.
    while (i < f.tokens.size()) {
        const Token &t = f.tokens[i];
        if (Is(t, "{"))
            return i;
        if (t.kind == Token::Ident
            && (t.text == "const" || t.text == "override" || t.text == "noexcept" || t.text == "final" || t.text == "mutable")) {
            ++i;
            continue;
        }
        if (Is(t, "->")) {
            ++i;
            while (i < f.tokens.size() && !Is(f.tokens[i], "{") && !Is(f.tokens[i], ";"))
                ++i;
            continue;
        }
        return -1;
    }
    return -1;
}

QStringList ParamNames(const SourceFile &f, int open, int close)
{
    QStringList names;
    for (const auto &[b, e] : SplitTopLevel(f, open + 1, close))
        names << DeclaredName(f, b, e);
    // One part without any identifier, such as "...", is not counted as a parameter.
    if (names.size() == 1 && names.first().isEmpty())
        names.clear();
    return names;
}

// Recognises two shapes: a name with a parameter list and a body, and a lambda. The scan goes on
// inside the bodies it finds, so nested lambdas are recorded as well and ranges may lie within one
// another.
void FindFunctions(SourceFile &f)
{
    const auto &tk = f.tokens;
    for (int i = 0; i + 1 < tk.size(); ++i) {
        if (tk[i].kind == Token::Ident && Is(tk[i + 1], "(") && !IsKeyword(tk[i].text) && i > 0) {
            const Token &before = tk[i - 1];
            // In a definition a type or a qualifier stands before the name, as in "void Foo(" or
            // "Class::Foo(". After "=", "(" or "return" the same text is a call.
            const bool declarator = (before.kind == Token::Ident && !IsKeyword(before.text)) || Is(before, "::")
                                    || Is(before, "*") || Is(before, "&") || Is(before, ">");
            const int close = f.match[i + 1];
            if (!declarator || close < 0)
                continue;
            const int body = SkipToBody(f, close + 1);
            if (body < 0 || f.match[body] < 0)
                continue;
            f.functions.push_back({tk[i].text, ParamNames(f, i + 1, close), body, f.match[body]});
        } else if (Is(tk[i], "[") && i > 0 && !(tk[i - 1].kind == Token::Ident && !IsKeyword(tk[i - 1].text))
                   && !Is(tk[i - 1], "]") && !Is(tk[i - 1], ")")) {
            const int closeCapture = f.match[i];
            if (closeCapture < 0 || closeCapture + 1 >= tk.size())
                continue;
            int body = -1;
            QStringList params;
            if (Is(tk[closeCapture + 1], "(")) {
                const int closeParams = f.match[closeCapture + 1];
                if (closeParams < 0)
                    continue;
                params = ParamNames(f, closeCapture + 1, closeParams);
                body = SkipToBody(f, closeParams + 1);
            } else if (Is(tk[closeCapture + 1], "{")) {
                body = closeCapture + 1;
            }
            if (body < 0 || f.match[body] < 0)
                continue;
            // For "name = [&](...) {...}" the lambda gets the variable's name, so calls through
            // that variable can be followed. Other lambdas stay unnamed and cannot become takers.
            const QString name = i >= 2 && Is(tk[i - 1], "=") && tk[i - 2].kind == Token::Ident ? tk[i - 2].text : QString();
            f.functions.push_back({name, params, body, f.match[body]});
        }
    }
}

// Of the bodies around the index, the one that begins last is the innermost. Null outside any
// body, for instance for an initialiser at file level.
const Function *EnclosingFunction(const SourceFile &f, int index)
{
    const Function *best = nullptr;
    for (const Function &fn : f.functions)
        if (fn.bodyBegin < index && index < fn.bodyEnd && (!best || fn.bodyBegin > best->bodyBegin))
            best = &fn;
    return best;
}

// ---- Values of expressions ----

struct Value
{
    enum Kind { Literal, Template, Field, Dynamic, Unknown } kind = Unknown;
    QString text;   // Literal: the text; Template: the text with %1 for the parameter
    int param = -1; // Template: the enclosing function's parameter, -1 any number (a family)
    QString field;  // Field: the member read
};

class Collector
{
public:
    // Tells how a function takes a language key. The defaults fit a call with the section first
    // and the key second. If Msg(id) calls TranslateText("Main", "Msg" + id), its entry is key
    // argument 0, section "Main" and template "Msg%1", so Msg("Open") uses the key MsgOpen.
    struct Taker
    {
        int keyArg = 1;
        int sectionArg = 0; // -1: section fixed
        QString section;
        QString keyTemplate = QStringLiteral("%1");
    };

    QVector<SourceFile> files;
    QHash<QString, QString> headerConstants;
    QSet<QString> headerNames; // names a header declares as functions
    QHash<QString, Taker> globalTakers;
    // Kept apart by file so that helpers of the same name in two source files don't mix.
    QHash<QString, QHash<QString, Taker>> localTakers; // by file path

    Value Evaluate(const SourceFile &f, int b, int e, const Function *fn) const;
    const Taker *TakerFor(const SourceFile &f, const QString &name) const;
    // One pass over every call of a key-taking function; false when it found no new wrapper.
    bool Pass(TextKeyUses *uses);

private:
    QStringList TableValues(const SourceFile &f, const QString &field) const;
    void AddTaker(const SourceFile &f, const Function *fn, const Taker &taker, bool *grown);
};

// Works on the tokens [b, e). A null fn means there are no parameters to look up.
Value Collector::Evaluate(const SourceFile &f, int b, int e, const Function *fn) const
{
    const auto &tk = f.tokens;
    Value unknown;
    if (b >= e)
        return unknown;
    // Sums: literal parts joined, one parameter at most.
    const auto terms = SplitTopLevel(f, b, e, "+");
    // "Msg" + id + "Text" gives the template Msg%1Text with the index of id. A second parameter, a
    // number family or an unknown part makes the whole sum dynamic, since a template has room for
    // one value.
    if (terms.size() > 1) {
        Value sum{Value::Literal};
        bool dynamic = false;
        for (const auto &[tb, te] : terms) {
            const Value v = Evaluate(f, tb, te, fn);
            if (v.kind == Value::Literal) {
                sum.text += v.text;
            } else if (v.kind == Value::Template && sum.kind == Value::Literal && v.param >= 0) {
                sum.kind = Value::Template;
                sum.param = v.param;
                sum.text += v.text;
            } else {
                dynamic = true;
            }
        }
        if (dynamic)
            return {Value::Dynamic};
        return sum;
    }
    if (e - b == 1) {
        const Token &t = tk[b];
        if (t.kind == Token::String || t.kind == Token::Number)
            return {Value::Literal, t.text};
        if (t.kind == Token::Ident) {
            // Parameters are looked up before constants, because a parameter hides a constant of
            // the same name.
            if (fn) {
                const qsizetype at = fn->params.indexOf(t.text);
                if (at >= 0)
                    return {Value::Template, QStringLiteral("%1"), int(at)};
            }
            if (f.constants.contains(t.text))
                return {Value::Literal, f.constants.value(t.text)};
            if (headerConstants.contains(t.text))
                return {Value::Literal, headerConstants.value(t.text)};
        }
        return unknown;
    }
    // text.arg(x)
    if (Is(tk[e - 1], ")") && f.match[e - 1] > b) {
        const int open = f.match[e - 1];
        if (open - 2 >= b && Is(tk[open - 1], "arg") && Is(tk[open - 2], ".")) {
            // The base has to be known and contain %1. With a literal argument the result is a
            // literal, "Day%1".arg(3) being Day3. A plain parameter gives a template for that
            // parameter, and otherwise the result is a family for any number.
            const Value base = Evaluate(f, b, open - 2, fn);
            if (base.kind != Value::Literal || !base.text.contains(QLatin1String("%1")))
                return {Value::Dynamic};
            const Value arg = Evaluate(f, open + 1, e - 1, fn);
            if (arg.kind == Value::Literal)
                return {Value::Literal, QString(base.text).replace(QLatin1String("%1"), arg.text)};
            if (arg.kind == Value::Template && arg.text == QLatin1String("%1"))
                return {Value::Template, base.text, arg.param};
            return {Value::Template, base.text, -1};
        }
        // A conversion around the value: QStringLiteral(...), QString::fromLatin1(...), QLatin1String(...).
        int name = open - 1;
        static const QSet<QString> conversions = {"QStringLiteral", "QLatin1String", "QLatin1StringView",
                                                  "QString",        "QStringView",   "fromLatin1",
                                                  "fromUtf8",       "fromLocal8Bit", "QByteArray"};
        if (name >= b && tk[name].kind == Token::Ident && conversions.contains(tk[name].text)) {
            int start = name;
            if (start - 2 >= b && Is(tk[start - 1], "::") && tk[start - 2].text == QLatin1String("QString"))
                start -= 2;
            // The conversion is peeled off only if it spans the whole expression; with anything in
            // front of it the value stays unknown.
            if (start == b)
                return Evaluate(f, open + 1, e - 1, fn);
        }
        return unknown;
    }
    // row->field, row.field
    if (tk[e - 1].kind == Token::Ident && e - b >= 3 && (Is(tk[e - 2], "->") || Is(tk[e - 2], ".")))
        return {Value::Field, {}, -1, tk[e - 1].text};
    return unknown;
}

// A taker local to the file comes before a global one, as a file's own helper may share its name
// with a function from a header.
const Collector::Taker *Collector::TakerFor(const SourceFile &f, const QString &name) const
{
    const auto local = localTakers.constFind(f.path);
    if (local != localTakers.constEnd() && local->contains(name))
        return &*local->constFind(name);
    const auto global = globalTakers.constFind(name);
    return global != globalTakers.constEnd() ? &*global : nullptr;
}

// The first entry for a name stays, and grown is set only for a new one. The repeated passes end
// because of this: the names are finite and none is added twice.
void Collector::AddTaker(const SourceFile &f, const Function *fn, const Taker &taker, bool *grown)
{
    QHash<QString, Taker> &into = headerNames.contains(fn->name) ? globalTakers : localTakers[f.path];
    if (into.contains(fn->name))
        return;
    into.insert(fn->name, taker);
    *grown = true;
}

// With struct Row { int id; const char *key; }, the field key is member 1, and the rows {1,
// "Open"} and {2, "Close"} give Open and Close. The outer braces around the two rows also have two
// elements, but the second is no text, so they don't fit.
QStringList Collector::TableValues(const SourceFile &f, const QString &field) const
{
    // The struct that declares the member, its position among the members, and which members hold
    // texts.
    const auto &tk = f.tokens;
    QVector<bool> textMembers;
    int index = -1;
    // Stops at the first struct in the file with such a member; names and textMembers then still
    // describe that struct.
    for (int i = 0; i + 2 < tk.size() && index < 0; ++i) {
        if (!Is(tk[i], "struct") || tk[i + 1].kind != Token::Ident || !Is(tk[i + 2], "{") || f.match[i + 2] < 0)
            continue;
        QStringList names;
        textMembers.clear();
        for (const auto &[b, e] : SplitTopLevel(f, i + 3, f.match[i + 2], ";")) {
            // The semicolon after the last member leaves an empty part behind it.
            if (b >= e)
                continue;
            names << DeclaredName(f, b, e);
            textMembers << (tk[b].text == QLatin1String("QString")
                            || (e - b >= 3 && tk[b].text == QLatin1String("const") && tk[b + 1].text == QLatin1String("char")));
        }
        index = int(names.indexOf(field));
    }
    QStringList values;
    if (index < 0)
        return values;
    // Every brace list that fits the struct (one element per member, texts exactly where the struct
    // holds texts) gives the member's literal.
    for (int i = 0; i < tk.size(); ++i) {
        if (!Is(tk[i], "{") || f.match[i] < 0)
            continue;
        const auto elements = SplitTopLevel(f, i + 1, f.match[i]);
        if (elements.size() != textMembers.size())
            continue;
        bool fits = true;
        for (int m = 0; m < elements.size() && fits; ++m) {
            const auto [b, e] = elements[m];
            const bool text = e - b == 1 && tk[b].kind == Token::String;
            // nullptr may stand for a text member, so the row still fits, but it adds no value.
            const bool none = e - b == 1 && tk[b].text == QLatin1String("nullptr");
            fits = textMembers[m] ? (text || none) : !text;
        }
        const auto [b, e] = elements[index];
        if (fits && tk[b].kind == Token::String)
            values << tk[b].text;
    }
    return values;
}

// Called with null it only looks for new takers and reports nothing. With uses it records what
// each resolved or unresolved call stands for, which makes sense only once no taker is missing.
bool Collector::Pass(TextKeyUses *uses)
{
    bool grown = false;
    for (const SourceFile &f : files) {
        const auto &tk = f.tokens;
        for (int i = 1; i + 1 < tk.size(); ++i) {
            if (tk[i].kind != Token::Ident || !Is(tk[i + 1], "(") || f.match[i + 1] < 0)
                continue;
            const Taker *taker = TakerFor(f, tk[i].text);
            if (!taker)
                continue;
            const Token &before = tk[i - 1];
            if ((before.kind == Token::Ident && !IsKeyword(before.text)) || Is(before, ".") || Is(before, "->") || Is(before, "*")
                || Is(before, "&") || SkipToBody(f, f.match[i + 1] + 1) >= 0)
                continue; // a declaration or definition, or another class's member
            const auto args = SplitTopLevel(f, i + 2, f.match[i + 1]);
            // Calls with too few arguments are left out, which also keeps the indexes below within
            // args.
            if (args.size() <= taker->keyArg || (taker->sectionArg >= 0 && args.size() <= taker->sectionArg))
                continue;
            const Function *fn = EnclosingFunction(f, i);
            const QString where = QStringLiteral("%1:%2").arg(f.path).arg(tk[i].line);
            QString section = taker->section;
            if (taker->sectionArg >= 0) {
                const Value s = Evaluate(f, args[taker->sectionArg].first, args[taker->sectionArg].second, fn);
                // A section has to be known here and now. Unlike the key, it is not followed
                // through a parameter, so such a call is reported as dynamic.
                if (s.kind != Value::Literal) {
                    if (uses)
                        uses->dynamic << where;
                    continue;
                }
                section = s.text;
            }
            const Value key = Evaluate(f, args[taker->keyArg].first, args[taker->keyArg].second, fn);
            const auto keyText = [&](const QString &inner) {
                return QString(taker->keyTemplate).replace(QLatin1String("%1"), inner);
            };
            switch (key.kind) {
            case Value::Literal:
                if (uses)
                    uses->keys.push_back({section, keyText(key.text), where});
                break;
            case Value::Template:
                // The key comes from the caller, so nothing is reported here. The enclosing
                // function becomes a taker and its own calls supply the keys.
                if (key.param >= 0 && fn && !fn->name.isEmpty()) {
                    // Adding to the hash may move its entries, so the taker pointer must not be
                    // used after this call. The next round of the loop looks it up afresh.
                    AddTaker(f, fn, {key.param, -1, section, keyText(key.text)}, &grown);
                } else if (key.param < 0 && uses) {
                    // Split before escaping, because escape() would also put a backslash before
                    // the % and the placeholder would no longer be found. "Day%1" gives a pattern
                    // that matches Day1 and day12 but not Day or Day1x.
                    QStringList parts = keyText(key.text).split(QLatin1String("%1"));
                    for (QString &part : parts)
                        part = QRegularExpression::escape(part);
                    const QString pattern = parts.join(QLatin1String("\\d+"));
                    uses->families.push_back({section,
                                              QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                                 QRegularExpression::CaseInsensitiveOption),
                                              where});
                } else if (uses) {
                    uses->dynamic << where;
                }
                break;
            case Value::Field:
                if (uses) {
                    // The row is not known, so the member's texts from all fitting rows in this
                    // file count as used.
                    const QStringList values = TableValues(f, key.field);
                    if (values.isEmpty())
                        uses->dynamic << where;
                    for (const QString &value : values)
                        uses->keys.push_back({section, keyText(value), where});
                }
                break;
            default:
                if (uses)
                    uses->dynamic << where;
            }
        }
    }
    return grown;
}

// Evaluate sees the constants already collected, so one built from an earlier one resolves too.
// Number constants are taken in as well, with their digits as text.
void FindConstants(const SourceFile &f, QHash<QString, QString> &into, const Collector &collector)
{
    // const QString Name = QStringLiteral("text");  inline const QString Name = ...;  const char *Name = "text";
    const auto &tk = f.tokens;
    for (int i = 1; i + 1 < tk.size(); ++i) {
        if (tk[i].kind != Token::Ident)
            continue;
        int eq = i + 1;
        if (Is(tk[eq], "[") && eq + 1 < tk.size() && Is(tk[eq + 1], "]"))
            eq += 2;
        if (eq >= tk.size() || !Is(tk[eq], "="))
            continue;
        int start = i - 1;
        bool isConst = false;
        // Walks back to the start of the statement in search of const or constexpr. A plain
        // variable is left out, as its text may change later.
        while (start >= 0 && !Is(tk[start], ";") && !Is(tk[start], "{") && !Is(tk[start], "}") && !Is(tk[start], ")")) {
            isConst = isConst || tk[start].text == QLatin1String("const") || tk[start].text == QLatin1String("constexpr");
            --start;
        }
        if (!isConst)
            continue;
        int end = eq + 1;
        while (end < tk.size() && !Is(tk[end], ";")) {
            // Jumping over brackets keeps a ";" inside a lambda or a nested block from ending the
            // value early.
            if (f.match[end] > end)
                end = f.match[end];
            ++end;
        }
        const Value v = collector.Evaluate(f, eq + 1, end, nullptr);
        if (v.kind != Value::Literal)
            continue;
        // A name that a file binds to two texts is no constant.
        if (into.contains(tk[i].text) && into.value(tk[i].text) != v.text)
            into.insert(tk[i].text, QString());
        else
            into.insert(tk[i].text, v.text);
    }
}

// An unreadable file gives an empty text and so contributes no keys, without an error.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The order is fixed: all files are tokenised first, then header constants are gathered, then
// those of the single files, which may refer to header ones, and calls are followed last.
TextKeyUses CollectTextKeys(const QString &root, const QStringList &skip)
{
    Collector c;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString top = relative.section('/', 0, 0);
        // Files directly in the root are left out, as are folders named in skip, those beginning
        // with "build" and hidden ones. Only the top folder is compared: for core/a.cpp that is
        // core.
        if (!relative.contains('/') || skip.contains(top) || top.startsWith(QLatin1String("build")) || top.startsWith('.'))
            continue;
        SourceFile f;
        f.path = relative;
        f.header = path.endsWith(QLatin1String(".h"));
        f.tokens = Tokenize(ReadText(path));
        MatchBrackets(f);
        FindFunctions(f);
        c.files.push_back(std::move(f));
    }
    for (SourceFile &f : c.files) {
        if (f.header) {
            FindConstants(f, c.headerConstants, c);
            // Takes in any identifier before "(", so calls in inline code count as well as
            // declarations. AddTaker uses the set to decide whether a taker holds for all files.
            for (int i = 0; i + 1 < f.tokens.size(); ++i)
                if (f.tokens[i].kind == Token::Ident && Is(f.tokens[i + 1], "("))
                    c.headerNames.insert(f.tokens[i].text);
        }
    }
    for (SourceFile &f : c.files)
        FindConstants(f, f.constants, c);
    c.globalTakers.insert(QStringLiteral("TranslateText"), Collector::Taker{});
    // A wrapper around a wrapper may be met before the inner one is known, so passes repeat until
    // one finds nothing new.
    while (c.Pass(nullptr)) {
    }
    TextKeyUses uses;
    c.Pass(&uses);
    return uses;
}

// Only keys written out in full are found. I18n.t('a' + x) does not match, because the closing
// bracket has to follow the quote.
QSet<QString> CollectPageTextKeys(const QString &distFolder)
{
    QSet<QString> keys;
    static const QRegularExpression attribute(QStringLiteral(R"(data-t="([^"]+)\")"));
    static const QRegularExpression call(QStringLiteral(R"(I18n\.t\(\s*'([^']+)'\s*\))"));
    QDirIterator it(distFolder, {QStringLiteral("*.html"), QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = ReadText(it.next());
        for (const QRegularExpression *re : {&attribute, &call})
            for (auto m = re->globalMatch(text); m.hasNext();)
                keys.insert(m.next().captured(1));
    }
    return keys;
}

// For "English: { ok: 'OK', no: 'No' }" the result holds English with the keys ok and no, so the
// languages can be compared key by key.
QHash<QString, QSet<QString>> PageLanguageTables(const QString &i18nScript)
{
    // var texts = { English: { key: '...', ... }, Chinese: { ... } };
    QHash<QString, QSet<QString>> tables;
    const QString text = ReadText(i18nScript);
    // The body may not contain braces, so only the innermost tables match and not the object
    // around them.
    static const QRegularExpression table(QStringLiteral(R"((\w+)\s*:\s*\{([^{}]*)\})"));
    // The quote after the colon is part of the pattern, so a key counts only if its value begins
    // as a single-quoted text.
    static const QRegularExpression key(QStringLiteral(R"((\w+)\s*:\s*')"));
    for (auto m = table.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        QSet<QString> &keys = tables[match.captured(1)];
        for (auto k = key.globalMatch(match.captured(2)); k.hasNext();)
            keys.insert(k.next().captured(1));
    }
    return tables;
}
