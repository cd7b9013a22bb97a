// kolvu_bench: the benchmarks with the engine-beside-plain summary at the end.

#include "bench/BenchSupport.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    if (!kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    QCoreApplication application(argc, argv);
    return kolvu::bench::runWithSummary(&argc, argv);
}
