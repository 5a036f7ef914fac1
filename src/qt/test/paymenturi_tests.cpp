// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Payment URIs: the writer against Python's urllib percent-encoding,
// reading back random Unicode texts, the required-parameter rule, the
// scheme forms, and hostile input (huge, broken UTF-8).

#include <qt/paymenturi.h>
#include <qt/test/util/guitest.h>

#include <QUrl>

#include <random>

namespace {

// Taken as plain text throughout: the tables expect it back unchanged, stray slashes included. Its
// mixed case matters in the "//" rows, because QUrl lower-cases a host, so an address read from
// the URL's host part would not compare equal.
const QString ADDR = "VmZ8yjFz3DNb3nEazKDaHTQdZHr71sYdcW";

// A record with a recognisable non-default value in each field set here. After a parse, a mark
// that is still there shows a field the parser did not write, which is wanted for a refused URI
// and an error for an accepted one.
SendCoinsRecipient Marked()
{
    SendCoinsRecipient r(QStringLiteral("untouched"), QStringLiteral("l"), 7, QStringLiteral("m"));
    r.authenticatedMerchant = QStringLiteral("merchant");
    r.fSubtractFeeFromAmount = true;
    r.nVersion = 9;
    return r;
}

// A random text: mostly ASCII (every printable character, reserved ones
// included), also Latin, CJK, and characters outside the BMP.
QString RandomText(std::mt19937& rng)
{
    QString s;
    // 1 to 16 code points, so never an empty text. The QString can be up to 32 units long, since a
    // character outside the BMP takes two.
    const int len = 1 + rng() % 16;
    for (int i = 0; i < len; ++i) {
        uint cp;
        switch (rng() % 4) {
        case 0:
        // 0x20 to 0x7e, picked by two of the four cases, so about half the characters are ASCII.
        // DEL (0x7f) stays out.
        case 1: cp = 0x20 + rng() % 0x5f; break;
        // The highest value is 0xa0 + 0xd6ff = 0xd79f.
        case 2: cp = 0xa0 + rng() % 0xd700; break; // below the surrogates
        // 0x10000 to 0x10ffff, the last Unicode code point.
        default: cp = 0x10000 + rng() % 0x100000; break;
        }
        // A lone surrogate has no UTF-8 form and could not survive the round trip, so a change to
        // the ranges above must not let one through.
        if (cp >= 0xd800 && cp <= 0xdfff) cp = 'x';
        s += QString::fromUcs4(&cp, 1);
    }
    return s;
}

} // namespace

// The slots share no state. Those with random input seed their own generator with a fixed number,
// so a failure repeats in the same build whichever slots ran before it.
class PaymentURITests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the exact text: amount, then label, then message, with a zero amount and empty
    // texts left out. Amounts count units of 1/100000000 and keep eight decimals, so 123456789012
    // becomes 1234.56789012.
    void formatTable()
    {
        // The amount comes first here, while the SendCoinsRecipient constructor takes it third,
        // after the label.
        const struct {
            CAmount amount;
            QString label, message, want;
        } cases[] = {
            {0, "", "", "vestralon:" + ADDR},
            {150000000, QString::fromUtf8("Caf\xC3\xA9 & co"), "", "vestralon:" + ADDR + "?amount=1.50000000&label=Caf%C3%A9%20%26%20co"},
            {0, "", "hi there", "vestralon:" + ADDR + "?message=hi%20there"},
            {0, "A&B", "x", "vestralon:" + ADDR + "?label=A%26B&message=x"},
            {100000, "", "", "vestralon:" + ADDR + "?amount=0.00100000"},
            {100000000, "", "", "vestralon:" + ADDR + "?amount=1.00000000"},
            {123456789012, "", "", "vestralon:" + ADDR + "?amount=1234.56789012"}, // never grouped
            {-150000000, "", "", "vestralon:" + ADDR + "?amount=-1.50000000"},
            {1, "-._~%1", "a+b", "vestralon:" + ADDR + "?amount=0.00000001&label=-._~%251&message=a%2Bb"},
        };
        for (const auto& c : cases) {
            QCOMPARE(GUIUtil::formatKorvaneURI(SendCoinsRecipient(ADDR, c.label, c.amount, c.message)), c.want);
        }
        // The address is written unchanged, placeholders and all.
        QCOMPARE(GUIUtil::formatKorvaneURI(SendCoinsRecipient("a%1b", "%2", 0, "")), QString("vestralon:a%1b?label=%252"));
    }

    // All labels go through a single Python run, one per line, and the answers are matched by
    // position. Starting an interpreter for each of the 2000 labels would be far slower.
    void encodingMatchesUrllib()
    {
        std::mt19937 rng(11);
        QList<QString> labels;
        QByteArray input;
        for (int i = 0; i < 2000; ++i) {
            labels.append(RandomText(rng));
            // Hex keeps the input pure ASCII, so neither a locale nor a special character can
            // disturb the one-label-per-line form. "é" goes out as c3a9.
            input += labels.back().toUtf8().toHex() + '\n';
        }
        bool ok = false;
        const QList<QByteArray> want = GuiTest::RunPython("uri_ref.py", {}, input, &ok).split('\n');
        QVERIFY(ok);
        // Guards the indexing below. More pieces than labels are fine, because split leaves an
        // empty one after a final newline.
        QVERIFY(want.size() >= labels.size());
        for (int i = 0; i < labels.size(); ++i) {
            const QString uri = GUIUtil::formatKorvaneURI(SendCoinsRecipient(ADDR, labels[i], 0, ""));
            // With amount 0 and no message, the label is the sole parameter and follows the "?"
            // directly.
            QCOMPARE(uri.toUtf8(), "vestralon:" + ADDR.toUtf8() + "?label=" + want[i]);
        }
    }

    void randomTextsRoundTrip()
    {
        std::mt19937 rng(12);
        for (int i = 0; i < 2000; ++i) {
            // The cast must come before the multiplication: in the generator's unsigned type, -1
            // would wrap to a huge positive number. Every third amount, from i = 0 on, is negative
            // or zero, and the size stays below 2^32 units, about 42.95 coins.
            const SendCoinsRecipient in(ADDR, RandomText(rng), static_cast<CAmount>(rng()) * (i % 3 == 0 ? -1 : 1), RandomText(rng));
            const QString uri = GUIUtil::formatKorvaneURI(in);
            SendCoinsRecipient out = Marked();
            QVERIFY2(GUIUtil::parseKorvaneURI(uri, &out), qPrintable(uri));
            QCOMPARE(out.address, in.address);
            QCOMPARE(out.label, in.label);
            QCOMPARE(out.message, in.message);
            QCOMPARE(out.amount, in.amount);
            // Everything else is fresh.
            QCOMPARE(out.authenticatedMerchant, QString());
            QCOMPARE(out.fSubtractFeeFromAmount, false);
            QCOMPARE(out.nVersion, SendCoinsRecipient::CURRENT_VERSION);
        }
    }

    void parseTable()
    {
        // The amount is last here. For a refused row the four expected values are placeholders and
        // are not compared.
        const struct {
            QString uri;
            bool ok;
            QString address, label, message;
            // In units of 1/100000000, so "1.5" is 150000000. "1%20000" decodes to "1 000", which
            // is read as 1000 coins, or 100000000000 units.
            CAmount amount;
        } cases[] = {
            {"vestralon:" + ADDR, true, ADDR, "", "", 0},
            {"vestralon:" + ADDR + "?amount=1.5&label=Shop%20One", true, ADDR, "Shop One", "", 150000000},
            {"vestralon:" + ADDR + "?req-amount=2", true, ADDR, "", "", 200000000},
            {"vestralon:" + ADDR + "?req-label=x&req-message=y", true, ADDR, "x", "y", 0},
            {"vestralon:" + ADDR + "?req-expires=5", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?req-foo=1", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?req-Amount=1", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?foo=1&expires=5&r=http://127.0.0.1/x", true, ADDR, "", "", 0},
            {"vestralon:" + ADDR + "?Amount=1&LABEL=x", true, ADDR, "", "", 0},
            {"vestralon:" + ADDR + "?REQ-foo=1", true, ADDR, "", "", 0}, // the prefix is lower case only
            {"vestralon:" + ADDR + "?amount=", true, ADDR, "", "", 0},
            {"vestralon:" + ADDR + "?amount=3&amount=", true, ADDR, "", "", 300000000},
            {"vestralon:" + ADDR + "?amount=3&amount=4&label=a&label=b", true, ADDR, "b", "", 400000000},
            {"vestralon:" + ADDR + "?amount=0.000000001", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=1.123456789", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=abc", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=1,5", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=1.2.3", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=%E2%88%921", false, "", "", "", 0}, // U+2212
            {"vestralon:" + ADDR + "?amount=1%20000", true, ADDR, "", "", 100000000000},
            {"vestralon:" + ADDR + "?amount=1%E2%80%89000", true, ADDR, "", "", 100000000000}, // thin space
            {"vestralon:" + ADDR + "?amount=+1", true, ADDR, "", "", 100000000},
            {"vestralon:" + ADDR + "?amount=.5", true, ADDR, "", "", 50000000},
            {"vestralon:" + ADDR + "?amount=++1", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=1-", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=1e5", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=0x10", false, "", "", "", 0},
            {"vestralon:" + ADDR + "?amount=1.5&amount=x", false, "", "", "", 0}, // a bad repeat spoils it
            {"vestralon:" + ADDR + "?req-x", false, "", "", "", 0},                // required, no value
            {"vestralon:" + ADDR + "?&&amount=1&", true, ADDR, "", "", 100000000},  // empty pairs
            {"vestralon:" + ADDR + "?amount=-1", true, ADDR, "", "", -100000000},            // range is the caller's
            {"vestralon:" + ADDR + "?amount=30000000", true, ADDR, "", "", 3000000000000000}, // above MAX_MONEY
            {"vestralon:" + ADDR + "?amount=100000000000", false, "", "", "", 0},              // 19 digits
            {"vestralon:" + ADDR + "?label=a+b", true, ADDR, "a+b", "", 0},                   // "+" is no space
            {"vestralon:" + ADDR + "?label=100%25%20a%2Bb%2F%3F%23", true, ADDR, "100% a+b/?#", "", 0},
            {"vestralon:" + ADDR + "?label=100%", true, ADDR, "100%", "", 0},
            {"vestralon:" + ADDR + "?label=%FFx", true, ADDR, QString(QChar(0xfffd)) + "x", "", 0}, // broken UTF-8
            {"vestralon:" + ADDR + "/", true, ADDR, "", "", 0},
            {"vestralon:" + ADDR + "//", true, ADDR + "/", "", "", 0},
            {"vestralon:/" + ADDR, true, "/" + ADDR, "", "", 0},
            {"vestralon://" + ADDR, true, ADDR, "", "", 0},
            {"VESTRALON://" + ADDR + "?amount=1", true, ADDR, "", "", 100000000},
            {"VeStRaLoN:" + ADDR, true, ADDR, "", "", 0},
            {"vestralon:?r=http://127.0.0.1/req", true, "", "", "", 0},
            {"korvane:" + ADDR, false, "", "", "", 0},
            {"http://" + ADDR, false, "", "", "", 0},
            {ADDR, false, "", "", "", 0},
            {"", false, "", "", "", 0},
            {"   ", false, "", "", "", 0},
            {"vestralon", false, "", "", "", 0},
        };
        for (const auto& c : cases) {
            // A new record for each row, so that nothing parsed from an earlier row can pass for
            // this row's result.
            SendCoinsRecipient out = Marked();
            QVERIFY2(GUIUtil::parseKorvaneURI(c.uri, &out) == c.ok, qPrintable(c.uri));
            // A null record asks for the verdict alone, which must match the one given with a
            // record.
            QCOMPARE(GUIUtil::parseKorvaneURI(c.uri, nullptr), c.ok);
            if (!c.ok) {
                // A refused URI leaves the record as it was.
                QCOMPARE(out.address, QString("untouched"));
                QCOMPARE(out.label, QString("l"));
                // QCOMPARE wants the same type on both sides, hence the CAmount around the 7 set
                // by Marked().
                QCOMPARE(out.amount, CAmount{7});
                QCOMPARE(out.nVersion, 9);
                continue;
            }
            QCOMPARE(out.address, c.address);
            QCOMPARE(out.label, c.label);
            QCOMPARE(out.message, c.message);
            QCOMPARE(out.amount, c.amount);
            // The 9 from Marked() must be gone, as an accepted URI replaces the whole record.
            QCOMPARE(out.nVersion, 1);
            QVERIFY(!out.fSubtractFeeFromAmount);
            QVERIFY(out.authenticatedMerchant.isEmpty());
        }
        // The URL form: an invalid URL and a foreign scheme fail.
        QVERIFY(!GUIUtil::parseKorvaneURI(QUrl(), nullptr));
        QVERIFY(!GUIUtil::parseKorvaneURI(QUrl("bitcoin:" + ADDR), nullptr));
        // The counterpart to the two refusals: it shows that they come from the URL and not from
        // the null record.
        QVERIFY(GUIUtil::parseKorvaneURI(QUrl("vestralon:" + ADDR), nullptr));
    }

    void hostileInput()
    {
        // A 1 MB label in both directions.
        const QString big(1 << 20, QChar(0x00e9));
        const QString uri = GUIUtil::formatKorvaneURI(SendCoinsRecipient(ADDR, big, 1, ""));
        // 10 for "vestralon:", 18 for "?amount=0.00000001", 7 for "&label=", and 6 for each
        // U+00E9, written as %C3%A9.
        QCOMPARE(uri.size(), 10 + ADDR.size() + 18 + 7 + 6 * (1 << 20));
        SendCoinsRecipient out;
        QVERIFY(GUIUtil::parseKorvaneURI(uri, &out));
        QCOMPARE(out.label, big);

        // Unpaired surrogates cannot be encoded as UTF-8; they are written
        // as a replacement and never crash the reader.
        const QString lone = QString("a") + QChar(0xd800) + "b" + QChar(0xdc00);
        QVERIFY(GUIUtil::parseKorvaneURI(GUIUtil::formatKorvaneURI(SendCoinsRecipient(ADDR, lone, 0, lone)), &out));
        // Just the start is checked, so the test does not depend on how the surrogates are
        // replaced.
        QVERIFY(out.label.startsWith("a"));

        // Random bytes after the scheme: any answer, but an answer.
        std::mt19937 rng(13);
        for (int i = 0; i < 2000; ++i) {
            QByteArray junk;
            const int len = rng() % 40;
            for (int j = 0; j < len; ++j) junk += static_cast<char>(rng() % 256);
            // The result is ignored on purpose: returning at all is the pass. fromUtf8 has already
            // turned invalid bytes into U+FFFD here, so this call tries odd characters rather than
            // broken encoding.
            GUIUtil::parseKorvaneURI("vestralon:" + QString::fromUtf8(junk), &out);
            // Here the broken bytes do reach the parser's own decoding, as escapes such as %FF.
            // Leaving "&", "=" and "?" unescaped lets the junk split into random keys, values and
            // empty pairs.
            GUIUtil::parseKorvaneURI("vestralon:A?" + QString::fromLatin1(junk.toPercentEncoding("&=?")), &out);
        }
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after the
// class.
VESTRALON_QTEST_MAIN(PaymentURITests)
#include "paymenturi_tests.moc"
