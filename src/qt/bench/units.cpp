// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Amount texts: every amount cell of the wallet tables is formatted, and
// every typed or pasted amount parsed, by the display units. One million
// calls each, over a table of amounts of every size; the references are
// Qt's own integer conversions on the same values.

#include <qt/korvaneunits.h>

#include <QString>
#include <QVector>

#include <benchmark/benchmark.h>

#include <random>

namespace {

const int TABLE = 1024;

QVector<CAmount> Amounts()
{
    std::mt19937_64 rng(1);
    QVector<CAmount> v;
    for (int i = 0; i < TABLE; ++i) v.append(static_cast<CAmount>(rng() % (KorvaneUnits::maxMoney() + 1)) >> (rng() % 50));
    return v;
}

template <typename F>
QVector<QString> Texts(F fn)
{
    QVector<QString> t;
    for (const CAmount a : Amounts()) t.append(fn(a));
    return t;
}

} // namespace

static void FormatAmount(benchmark::State& state)
{
    const QVector<CAmount> amounts = Amounts();
    int i = 0;
    for (auto _ : state) {
        QString s = KorvaneUnits::format(KorvaneUnits::VT, amounts[i++ % TABLE], false, KorvaneUnits::GroupStandard);
        benchmark::DoNotOptimize(s.constData());
    }
}
BENCHMARK(FormatAmount)->Iterations(1000000)->Unit(benchmark::kNanosecond);

static void FormatIntegerReference(benchmark::State& state)
{
    const QVector<CAmount> amounts = Amounts();
    int i = 0;
    for (auto _ : state) {
        QString s = QString::number(qlonglong(amounts[i++ % TABLE]));
        benchmark::DoNotOptimize(s.constData());
    }
}
BENCHMARK(FormatIntegerReference)->Iterations(1000000)->Unit(benchmark::kNanosecond);

static void ParseAmount(benchmark::State& state)
{
    const QVector<QString> texts = Texts([](CAmount a) { return KorvaneUnits::format(KorvaneUnits::VT, a, false, KorvaneUnits::GroupAlways); });
    int i = 0;
    for (auto _ : state) {
        CAmount out;
        const bool ok = KorvaneUnits::parse(KorvaneUnits::VT, texts[i++ % TABLE], &out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(ParseAmount)->Iterations(1000000)->Unit(benchmark::kNanosecond);

static void ParseIntegerReference(benchmark::State& state)
{
    const QVector<QString> texts = Texts([](CAmount a) { return QString::number(qlonglong(a)); });
    int i = 0;
    for (auto _ : state) {
        bool ok;
        const qlonglong out = texts[i++ % TABLE].toLongLong(&ok);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(ParseIntegerReference)->Iterations(1000000)->Unit(benchmark::kNanosecond);
