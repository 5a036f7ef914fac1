// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Pixmaps and icons need a GUI application, so this program has its own
// main: an offscreen QApplication, the compiled-in resources, then the
// benchmarks.

#include <qt/guiresources.h>

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitGuiResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
