// SPDX-License-Identifier: GPL-3.0-or-later
#include "ai/OpenAIBuilders.h"

#include "ai/AIJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

// Turns the settings and messages held by the builders into request bodies: ordered JSON for chat,
// completions, edits and image generation, and a list of form parts for image editing. Each Create
// method only reads its object, so it can be called again with the same outcome, and it leaves out
// certain optional members while they hold their empty or default value. The model name is written
// as it stands, so it has to be set beforehand. Penalties and temperatures pass through
// TwoDecimals on their way into the body.
const QString kUser = QStringLiteral("user");
const QString kText = QStringLiteral("text");
const QString kImageUrl = QStringLiteral("image_url");

// Both role and type must match exactly and the first match wins, so a system text placed before
// the user's is skipped.
QString contentOf(const std::vector<TChatMessage>& messages, const QString& type)
{
    for (const TChatMessage& m : messages)
        if (m.Role == kUser && m.ContentType == type)
            return m.Content;
    return {};
}

// The names are unique among themselves, but nothing here compares them with the members the
// builder writes itself.
void addUserParameters(OrderedJson& body, const TUserParameters& parameters)
{
    for (const auto& [name, value] : parameters.Pairs())
        body.add(name, value);
}

OrderedJson stringArray(const QStringList& texts)
{
    OrderedJson array = OrderedJson::array();
    for (const QString& t : texts)
        array.append(t);
    return array;
}

// A size of 1024 by 1792 gives "1024x1792".
QString sizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

// The order is a contract: a TOAIEngine is a position in this list and the display names run
// parallel to it. Position 3 is "gpt-5-mini" here and "GPT 5 Mini" there, so insert or move
// entries in both lists together.
const QStringList& OpenAIModelIDs()
{
    static const QStringList ids{u"gpt-5.2"_qs, u"gpt-5.1"_qs,     u"gpt-5"_qs,       u"gpt-5-mini"_qs,
                                 u"gpt-4o"_qs,  u"gpt-4o-mini"_qs, u"gpt-4-turbo"_qs, u"gpt-4"_qs};
    return ids;
}

const QStringList& OpenAIModelNames()
{
    static const QStringList names{u"GPT 5.2"_qs, u"GPT 5.1"_qs,     u"GPT 5"_qs,       u"GPT 5 Mini"_qs,
                                   u"GPT 4o"_qs,  u"GPT 4o Mini"_qs, u"GPT 4 Turbo"_qs, u"GPT 4"_qs};
    return names;
}

const QStringList& OpenAIEditModelIDs()
{
    static const QStringList ids{u"text-davinci-edit-001"_qs, u"code-davinci-edit-001"_qs};
    return ids;
}

// The type can hold 0 to 255 but only 0 to 7 are valid, and at() does not turn a bad position into
// an empty text.
QString TOAIEngineHelper::ToString(TOAIEngine engine)
{
    return OpenAIModelIDs().at(engine);
}

QString TOAIEditEngineHelper::ToString(TOAIEditEngine engine)
{
    return OpenAIEditModelIDs().at(engine);
}

double TwoDecimals(float value)
{
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value))
        return 0;
    // The float's shortest decimal form is the number its writer meant (0.76f is 0.7599999904 in binary).
    char buf[64];
    // Fixed notation avoids an exponent, which the cut below would not understand. The longest
    // float needs about 50 characters, so the buffer is large enough.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    // For 0.769f the text is "0.769" with the point at index 1, so four characters remain: "0.76".
    // A whole number such as "2" has no point and stays as it is.
    QByteArray text(buf, res.ptr - buf);
    if (const qsizetype dot = text.indexOf('.'); dot >= 0)
        text.truncate(std::min(text.size(), dot + 3));
    const double cut = text.toDouble();
    return cut == 0 ? 0.0 : cut; // no "-0"
}

// A linear search over a vector keeps the order of insertion, which is also the order in the body.
void TUserParameters::Add(const QString& name, const QString& value)
{
    for (const auto& pair : m_pairs)
        if (pair.first == name)
            return;
    m_pairs.emplace_back(name, value);
}

// ---- Chat ----

QString TChatCompletions::UserMessage() const
{
    return contentOf(FMessages, kText);
}

// Drops pictures and messages of other roles as well, so call it before SetImageData and
// AddMessage.
void TChatCompletions::SetUserMessage(const QString& v)
{
    FMessages.clear();
    AddMessage(v, kUser, kText);
}

QString TChatCompletions::ImageData() const
{
    return contentOf(FMessages, kImageUrl);
}

// Each call adds one more picture to the request, while ImageData goes on returning the first.
void TChatCompletions::SetImageData(const QString& v)
{
    AddMessage(v, kUser, kImageUrl);
}

// The parameters come as content, role, type, but the struct is filled as role, content, type.
void TChatCompletions::AddMessage(const QString& Value, const QString& Role, const QString& AType)
{
    FMessages.push_back({Role, Value, AType});
}

QByteArray TChatCompletions::CreateChat() const
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, FEngine);
    // Zero, the initial value, means no limit is sent.
    if (FMaxTokens > 0)
        body.add(u"max_tokens"_qs, FMaxTokens);
    // None of the ids in OpenAIModelIDs begins with "o", so this matters only for a name given
    // through SetEngine.
    if (!FEngine.startsWith(u'o')) {
        body.add(u"top_p"_qs, FTopP);
        body.add(u"frequency_penalty"_qs, TwoDecimals(FFrequencyPenalty));
    }
    addUserParameters(body, FUserParameters);
    if (!FUser.isEmpty())
        body.add(u"user"_qs, FUser);
    if (!FStop.isEmpty())
        body.add(u"stop"_qs, stringArray(FStop));

    OrderedJson messages = OrderedJson::array();
    // One user picture switches the whole request to the form with content parts.
    const bool hasImage = std::any_of(FMessages.begin(), FMessages.end(), [](const TChatMessage& m) {
        return m.Role == kUser && m.ContentType == kImageUrl;
    });
    // All messages become parts of a single user message, in list order: a question followed by a
    // picture gives one content array with a text part and an image_url part.
    if (hasImage) {
        OrderedJson content = OrderedJson::array();
        for (const TChatMessage& m : FMessages) {
            OrderedJson part = OrderedJson::object();
            part.add(u"type"_qs, m.ContentType);
            if (m.ContentType == kText) {
                part.add(u"text"_qs, m.Content);
            } else if (m.ContentType == kImageUrl) {
                OrderedJson image = OrderedJson::object();
                // The prefix is added here, so the stored content must be bare Base64 of a JPEG.
                image.add(u"url"_qs, QString(u"data:image/jpeg;base64,"_qs + m.Content));
                image.add(u"detail"_qs, fImageDetailHigh ? u"high"_qs : u"low"_qs);
                part.add(kImageUrl, std::move(image));
            }
            content.append(std::move(part));
        }
        OrderedJson message = OrderedJson::object();
        message.add(u"role"_qs, kUser);
        message.add(u"content"_qs, std::move(content));
        messages.append(std::move(message));
    } else {
        // Without a picture each message keeps its own role and its content is a plain string; the
        // content type is not written.
        for (const TChatMessage& m : FMessages) {
            OrderedJson message = OrderedJson::object();
            message.add(u"role"_qs, m.Role);
            message.add(u"content"_qs, m.Content);
            messages.append(std::move(message));
        }
    }
    body.add(u"messages"_qs, std::move(messages));
    if (FNumberOfCompletions != 1)
        body.add(u"n"_qs, FNumberOfCompletions);
    // The initial -1 means "not sent"; 0 is a real value and is written.
    if (FLogProbabilities >= 0)
        body.add(u"logprobs"_qs, FLogProbabilities);
    return body.toJson();
}

// ---- Completions ----

QByteArray TCompletions::CreateCompletion() const
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, FEngine);
    body.add(u"prompt"_qs, FPrompt);
    body.add(u"temperature"_qs, TwoDecimals(FSamplingTemperature));
    // Written even when it is 0, unlike in the chat body; the initial value is 16.
    body.add(u"max_tokens"_qs, FMaxTokens);
    body.add(u"top_p"_qs, FTopP);
    body.add(u"frequency_penalty"_qs, TwoDecimals(FFrequencyPenalty));
    body.add(u"presence_penalty"_qs, TwoDecimals(FPresencePenalty));
    addUserParameters(body, FUserParameters);
    if (!FUser.isEmpty())
        body.add(u"user"_qs, FUser);
    if (!FStop.isEmpty())
        body.add(u"stop"_qs, stringArray(FStop));
    if (FNumberOfCompletions != 1)
        body.add(u"n"_qs, FNumberOfCompletions);
    if (FLogProbabilities >= 0)
        body.add(u"logprobs"_qs, FLogProbabilities);
    return body.toJson();
}

// ---- Edits ----

QByteArray TEdits::CreateEdit() const
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, FEngine);
    // The input may be missing, but the instruction is written even when empty.
    if (!FInput.isEmpty())
        body.add(u"input"_qs, FInput);
    body.add(u"instruction"_qs, FInstruction);
    body.add(u"temperature"_qs, TwoDecimals(FSamplingTemperature));
    body.add(u"top_p"_qs, FTopP);
    addUserParameters(body, FUserParameters);
    if (FNumberOfCompletions != 1)
        body.add(u"n"_qs, FNumberOfCompletions);
    return body.toJson();
}

// ---- Images ----

QByteArray TImageGenerator::CreateImageGen() const
{
    OrderedJson body = OrderedJson::object();
    body.add(u"model"_qs, FEngine);
    // Must agree with ReadImageChoicesText, which looks for b64_json in each element of the
    // answer.
    body.add(u"response_format"_qs, u"b64_json"_qs);
    body.add(u"prompt"_qs, FPromt);
    // Without high detail the member is left out and the service's own default applies.
    if (FImageDetailHigh)
        body.add(u"quality"_qs, u"hd"_qs);
    // The style starts as "natural"; setting an empty one removes the member.
    if (!FStyle.isEmpty())
        body.add(u"style"_qs, FStyle);
    body.add(u"size"_qs, sizeText(FSize));
    body.add(u"n"_qs, FNumberOfImages);
    if (!FUser.isEmpty())
        body.add(u"user"_qs, FUser);
    return body.toJson();
}

QList<net::HttpPart> TImageGenerator::CreateImageEdit() const
{
    QList<net::HttpPart> parts;
    parts.append({QByteArrayLiteral("prompt"), {}, {}, FPromt.toUtf8()});
    parts.append({QByteArrayLiteral("size"), {}, {}, sizeText(FSize).toUtf8()});
    parts.append({QByteArrayLiteral("n"), {}, {}, QByteArray::number(FNumberOfImages)});
    // The picture is held as Base64 text but sent as decoded bytes. An empty text adds no part,
    // which is how the mask stays optional.
    const auto file = [&parts](const char* name, const QString& fileName, const QString& base64) {
        if (!base64.isEmpty())
            parts.append({QByteArray(name), fileName, QByteArrayLiteral("image/png"),
                          QByteArray::fromBase64(base64.toLatin1())});
    };
    file("image", u"input.png"_qs, FImage);
    file("mask", u"mask.png"_qs, fMask);
    return parts;
}

} // namespace qv
