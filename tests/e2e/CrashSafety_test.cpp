// SPDX-License-Identifier: MIT
// The agent killed (SIGKILL) at random moments of a run that downloads and extracts: what it
// leaves never counts a half-extracted package as installed, and the next run ends with a
// complete, working installation.
#include "e2e/AgentRunHome.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr double kRunSeconds = 180;
constexpr int kKills = 20;
// Fixed, so that a failing moment comes again.
constexpr unsigned kSeed = 22;

// A package large enough that its extraction takes a noticeable part of the run.
std::vector<ZipItem> LargePackage()
{
    std::mt19937 random(7);
    std::vector<ZipItem> items{{"bookmarks.txt", "https://intranet.example.com/\n"}, {"data/", "", ZipItem::kDirectory}};
    for (int i = 0; i < 1500; ++i) {
        std::string text;
        for (int line = 0; line < 60; ++line)
            text += "line " + std::to_string(random()) + " of file " + std::to_string(i) + "\n";
        items.push_back({"data/part-" + std::to_string(i) + ".txt", text});
    }
    items.push_back({"bin/run.sh", "#!/bin/sh\necho office\n", ZipItem::kFile, true});
    return items;
}

class CrashSafety : public testing::Test {
protected:
    // Runs the agent until its configuration is installed and the run has ended; the seconds
    // that took, and when the extraction began.
    double RunToInstalled(double* extractionBegan = nullptr)
    {
        run.ClearLog();
        const auto start = std::chrono::steady_clock::now();
        BackgroundProcess agent(run.AgentArgs(), run.Environment(), run.home / "agent.out");
        EXPECT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
            if (extractionBegan != nullptr && *extractionBegan == 0 && run.Logged("Extracting Corvane packages"))
                *extractionBegan = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return run.Logged("CKwTask: event 510/0") || !agent.Running();
        }));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(agent.Running()) << run.Log() << ReadFile(run.home / "agent.out");
        EXPECT_TRUE(run.Logged("configuration installed")) << run.Log();
        agent.Stop(SIGTERM);
        return took.count();
    }

    // Every package the agent counts as installed holds exactly its archive's files.
    void ExpectInstalledPackagesComplete(const std::string& when)
    {
        for (const auto& [id, directory] : run.InstalledPackages())
            EXPECT_EQ(run.DifferenceFromArchive(run.Archive(id), directory), "") << when << ": " << directory;
    }

    AgentRunHome run;
};

TEST_F(CrashSafety, KilledAtRandomMomentsTheNextRunInstallsEverything)
{
    run.ReplacePackage("demo-office", LargePackage());
    // One byte every 2 ms keeps the browser's package downloading for a few seconds.
    ASSERT_TRUE(run.StartServer({"--fault", "GET PACKAGE demo-browser.zip=trickle:2"})) << run.server->Output();
    double extraction = 0;
    const double whole = RunToInstalled(&extraction);
    ExpectInstalledPackagesComplete("uninterrupted run");
    ASSERT_EQ(run.InstalledPackages().size(), 2u);
    ASSERT_GT(extraction, 0);

    // Every other moment falls after the start of the extraction, which is short beside the
    // download: the run's last part is where a package is half written.
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<double> anywhere(0.0, whole);
    std::uniform_real_distribution<double> late(extraction, whole);
    std::printf("an uninterrupted run takes %.2f s, extracting from %.2f s; seed %u\n", whole, extraction, kSeed);
    for (int kill = 1; kill <= kKills; ++kill) {
        const double at = kill % 2 == 0 ? late(random) : anywhere(random);
        SCOPED_TRACE("kill " + std::to_string(kill) + " at " + std::to_string(at) + " s");
        run.ForgetEverything();
        {
            BackgroundProcess agent(run.AgentArgs(), run.Environment(), run.home / "agent.out");
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            const bool ended = !agent.Running();
            agent.Stop(SIGKILL);
            std::printf("kill %2d at %5.2f s: %s%s\n", kill, at, run.LastStep().c_str(),
                        ended ? " (the run had ended)" : "");
        }
        ExpectInstalledPackagesComplete("after the kill");

        RunToInstalled();
        const auto installed = run.InstalledPackages();
        EXPECT_EQ(installed.size(), 2u);
        for (const std::string id : {"demo-browser", "demo-office"}) {
            ASSERT_EQ(installed.count(id), 1u) << id << "\n" << run.Log();
            EXPECT_EQ(run.DifferenceFromArchive(run.Archive(id), installed.at(id)), "") << id;
        }
        const fs::path backup = run.Backup();
        ASSERT_FALSE(backup.empty());
        EXPECT_EQ(Inflate(ReadFile(backup.string())), run.document);
        // What a killed run left in progress is gone or at least not mistaken for anything.
        for (const fs::path& left : run.TemporaryFiles())
            ADD_FAILURE() << "left behind: " << left;
    }
}

}  // namespace
