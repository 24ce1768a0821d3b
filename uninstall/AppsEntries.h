// The product's entry in "Apps & features": deployment tools read it to tell whether the product
// is installed, and a user starts the removal from it. It names this program, so it goes with the
// product: left behind, it lists a product that is gone and starts a program that is gone.
#pragma once

#include "Profiles.h"
#include "RunReport.h"

#include "vcl/platform/Folder.h"

#include <optional>
#include <string>
#include <vector>

class AppsEntries {
public:
    // The entries of the running program's own file, known by its identity as the run starts:
    // when the program lies in the program folder, its file is deleted only after the end.
    static AppsEntries OfThisProgram();

    // At the end of a removal with that exit code: with 0 or 3010, each entry that could start
    // nothing afterwards is deleted: one whose UninstallString or QuietUninstallString starts the
    // program's own file, or a file directly in the removed program folder (held while it stays,
    // and named by its final path once its pass removed it; a subfolder that stays is no such
    // file), in both views of the machine's registry and in the loaded hive of every profile
    // listed (profiles, as the run read them); otherwise each stays, so that the removal can be
    // started from it again. The log names each; one that cannot be
    // deleted stays and changes nothing of the exit code, which is the product's. Other entries
    // are never touched. Only looking, the report lists what would become of each.
    void SettleAfter(int exitCode, const vcl::HeldFolder& programFolder,
                     const std::wstring& programFolderPath, const std::vector<Profile>& profiles,
                     RunReport& report, bool onlyLook) const;
    // The names of the files directly in the folder held that an entry of the machine starts,
    // whichever program it is: every entry in both views of the machine's registry, each program
    // reached as its entries' own are. A user's own hive decides nothing that is kept.
    static std::vector<std::wstring> ProgramsIn(const vcl::HeldFolder& folder);

private:
    std::optional<vcl::FileIdentity> own_;
};
