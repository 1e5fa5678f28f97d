/*
 * Both directions run through one iconv loop with UTF-16LE, the form QString's text is handled in
 * here, on one side and the code page's encoding on the other. Decoding and encoding differ in the
 * replacement they emit and in how many bytes they skip after a bad sequence. Code page numbers
 * pass through EffectiveCodePage first, so 0 takes the same path as 936.
 */
#include "platform/codepage.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

QByteArray IconvName(int codePage)
{
    switch (EffectiveCodePage(codePage)) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 936: return "CP936";
    case 950: return "BIG5";
    default: return "CP" + QByteArray::number(EffectiveCodePage(codePage));
    }
}

// Runs iconv over the input; on a sequence it cannot convert it emits `replacement` and skips `skip` bytes.
QByteArray Convert(const char *to, const char *from, const QByteArray &input, const QByteArray &replacement, int skip)
{
    iconv_t cd = iconv_open(to, from);
    // An encoding iconv does not know gives an empty result, just as empty input does.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    std::vector<char> buffer(4096);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (rc == static_cast<size_t>(-1)) {
            // The output buffer was full: its content is already appended and in and inLeft have
            // moved on, so the next turn resumes there.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut off at the end): replace and go on.
            out.append(replacement);
            // Capped at what is left, since inLeft is unsigned and would wrap on a cut-off tail.
            const size_t step = std::min<size_t>(static_cast<size_t>(skip), inLeft);
            in += step;
            inLeft -= step;
        }
    }
    char *outPtr = buffer.data();
    size_t outLeft = buffer.size();
    // A call without input writes out what a stateful encoding still needs to return to its
    // initial state.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
    iconv_close(cd);
    return out;
}

} // namespace

int EffectiveCodePage(int codePage)
{
    return codePage == 0 ? 936 : codePage;
}

QString CodePageDecode(const QByteArray &bytes, int codePage)
{
    // The replacement is U+FFFD with its low byte first, to match the UTF-16LE output.
    const QByteArray utf16 = Convert("UTF-16LE", IconvName(codePage).constData(), bytes, QByteArray("\xFD\xFF", 2), 1);
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

QByteArray CodePageEncode(const QString &text, int codePage)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // Skipping two bytes keeps the input aligned on UTF-16 units.
    return Convert(IconvName(codePage).constData(), "UTF-16LE", utf16, "?", 2);
}

bool IsValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error; hasError is meaningful only
    // after decode has run.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}
