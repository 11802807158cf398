// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/EncDec.h"

#include <QByteArray>

#include <algorithm>

namespace qv {

namespace {

constexpr qsizetype kMimeLine = 76;

QString mimeBase64(const QByteArray& bytes)
{
    const QByteArray plain = bytes.toBase64();
    QString out;
    out.reserve(plain.size() + plain.size() / kMimeLine * 2);
    for (qsizetype i = 0; i < plain.size(); i += kMimeLine) {
        if (i > 0)
            out.append(u"\r\n");
        out.append(QLatin1String(plain.constData() + i, std::min(kMimeLine, plain.size() - i)));
    }
    return out;
}

} // namespace

QString EncodeKeyedText(const QString& Text, const QString& Key)
{
    if (Text.isEmpty() || Key.isEmpty())
        return {};
    const QString b = mimeBase64(Text.toUtf8());
    const qsizetype L = b.size();
    const qsizetype K = Key.size();
    const qsizetype N = std::max(L, K);
    QString out;
    out.reserve(N + 12);
    // 1-based positions over the Base64 text (i) and the key (j), advancing together.
    qsizetype i = 1;
    qsizetype j = 1;
    for (qsizetype step = 0; step < N; ++step) {
        out.append(QChar(char16_t(b[i - 1].unicode() ^ (Key[j - 1].unicode() & 0xFF))));
        if (j >= K && j < L) {
            j = 1;
            ++i;
        } else if (j >= L && j < K) {
            i = 1;
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    const QString digits = QString::number(L);
    out.append(digits);
    out.append(QChar(char16_t(digits.size())));
    return out;
}

QString DecodeKeyedText(const QString& Data, const QString& Key)
{
    if (Data.isEmpty() || Key.isEmpty())
        return {};
    const qsizetype n = Data.back().unicode();
    if (n < 1 || n > 9 || Data.size() < n + 1)
        return {};
    const QStringView digits = QStringView(Data).sliced(Data.size() - 1 - n, n);
    qsizetype L = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return {};
        L = L * 10 + (c.unicode() - u'0');
    }
    if (L > Data.size() - n - 1)
        return {};
    QByteArray b64;
    b64.reserve(L);
    for (qsizetype k = 0; k < L; ++k) {
        const char16_t code = char16_t(Data[k].unicode() ^ (Key[k % Key.size()].unicode() & 0xFF));
        if (code <= 0xFF)
            b64.append(char(code)); // anything that is not Base64 (a wrong key) is skipped by the decoder
    }
    return QString::fromUtf8(QByteArray::fromBase64(b64)); // line breaks are skipped
}

} // namespace qv
