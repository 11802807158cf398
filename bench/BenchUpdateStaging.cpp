// SPDX-License-Identifier: GPL-3.0-or-later
// Staging a downloaded update of 100 MB in 2,000 files (its SHA-256 digest, the archive checks, the unpacking)
// beside the command-line peers that do the same work: sha256sum plus unzip -q, in the same run.
#include "BenchRun.h"
#include "app/update/UpdateStaging.h"
#include "app/settings/AppPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <zip.h>

#include <unistd.h>

namespace {

constexpr int kFiles = 2000;
constexpr int kFileSize = 50 * 1024; // 2,000 x 50 KiB = 100 MB

struct Archive {
    QTemporaryDir dir;
    QString zip;
    QString digest;

    Archive()
    {
        zip = dir.filePath(QStringLiteral("QuorvelSetup.zip"));
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QRandomGenerator random(42);
        // Half random bytes, half text: compresses like a program folder does, roughly.
        auto add = [&](const QByteArray& name, QByteArray data, mode_t mode) {
            void* copy = ::malloc(std::size_t(data.size()));
            std::memcpy(copy, data.constData(), std::size_t(data.size()));
            zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
            const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | mode) << 16);
        };
        add(QByteArray(qv::kUpdateAppProgram.data(), qv::kUpdateAppProgram.size()), "#!/bin/sh\n", 0755);
        for (int i = 0; i < kFiles; ++i) {
            QByteArray data(kFileSize, Qt::Uninitialized);
            for (int j = 0; j < kFileSize / 2; j += 4)
                *reinterpret_cast<quint32*>(data.data() + j) = random.generate();
            for (int j = kFileSize / 2; j < kFileSize; ++j)
                data[j] = char('a' + (j * 7 + i) % 26);
            add(QStringLiteral("Quorvel.app/d%1/f%2.bin").arg(i / 100).arg(i).toUtf8(), data, 0644);
        }
        zip_close(archive);
        digest = qv::FileSha256(zip);
    }
};

Archive& archive()
{
    static Archive instance;
    return instance;
}

void BM_StageUpdate(benchmark::State& state)
{
    Archive& a = archive();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        const QString folder = work.filePath(QStringLiteral("QuorvelTemp/"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        state.ResumeTiming();
        // A failed step ends the loop at once: the timer may not be paused once an error is set.
        if (qv::FileSha256(a.zip) != a.digest) {
            state.SkipWithError("digest");
            break;
        }
        qv::TUpdaterLaunch launch;
        QString why;
        if (!qv::StageUpdate(a.zip, folder, QStringLiteral("/bin/true"), work.filePath(QStringLiteral("install")),
                             ::getpid(), launch, &why)) {
            state.SkipWithError(qPrintable(why));
            break;
        }
        state.PauseTiming();
        qv::RemoveFolderNoFollow(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StageUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

/// Runs a peer to its end, its output discarded; its exit code, -1 when it did not run.
int run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void BM_PeerSha256sumUnzip(benchmark::State& state)
{
    Archive& a = archive();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        state.ResumeTiming();
        if (run(QStringLiteral("sha256sum"), {a.zip}) != 0
            || run(QStringLiteral("unzip"), {QStringLiteral("-q"), a.zip, QStringLiteral("-d"), work.path()}) != 0)
            state.SkipWithError("sha256sum or unzip failed");
    }
}
BENCHMARK(BM_PeerSha256sumUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qvbench::runBenchmarks();
    return 0;
}
