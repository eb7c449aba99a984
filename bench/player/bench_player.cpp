#include "FileList.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// A folder of count "*.mid" files (numbered, mixed case, in no order) and a
// tenth as many other files that the pattern must leave out.
class BigFolder {
public:
    explicit BigFolder(int count)
    {
        std::mt19937 engine(7);
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("%1 %2 Song %3.%4")
                                     .arg(engine() % 1000)
                                     .arg(i % 3 == 0 ? QStringLiteral("Loud") : QStringLiteral("quiet"))
                                     .arg(i)
                                     .arg(i % 5 == 0 ? QStringLiteral("MID") : QStringLiteral("mid"));
            touch(name);
            if (i % 10 == 0)
                touch(QStringLiteral("notes %1.txt").arg(i));
        }
    }
    QString path() const { return m_dir.path(); }

private:
    void touch(const QString& name) const
    {
        QFile file(QDir(m_dir.path()).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
    }

    QTemporaryDir m_dir;
};

void BM_ListMatchingFiles(benchmark::State& state)
{
    const BigFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QStringList names = matchingFiles(folder.path(), QStringLiteral("*.mid"), FileList::MaxEntries);
        benchmark::DoNotOptimize(names.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListMatchingFiles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a folder change costs the file list: reading, sorting and filling the widget.
void BM_FileListReadsFolder(benchmark::State& state)
{
    const BigFolder folder(static_cast<int>(state.range(0)));
    FileList list;
    list.setPattern(QStringLiteral("*.mid"));
    list.resize(233, 173);
    for (auto _ : state) {
        list.setPath(folder.path());
        benchmark::DoNotOptimize(list.listCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileListReadsFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
