// recover: the first step of every install and remove. It works from the journals alone, so it
// can itself be stopped at any point and run again.
#include "platform/programs/volkit_actions.h"
#include "platform/programs/volkit_records.h"
#include "platform/programs/volkit_removal.h"

namespace pc::volkit {

namespace {

int recordFault(dosrt::Runtime& dos, const RecordFault& fault) {
  if (!fault.damaged) {
    dos.print("VOLKIT: " + fault.message + ".\r\n");
    return kExitWriteFailed;
  }
  dos.print("VOLKIT: " + fault.message +
            "; it records work that was stopped, and VOLKIT goes on only once it is "
            "deleted.\r\n");
  return kExitDamaged;
}

}  // namespace

int recover(dosrt::Runtime& dos, const std::string& root, std::set<std::string>& finished) {
  auto drafts = packagesWith(dos, root, Record::Draft);
  auto installs = packagesWith(dos, root, Record::Installing);
  auto removals = packagesWith(dos, root, Record::Removing);
  for (const auto* search : {&drafts, &installs, &removals})
    if (!*search) {
      dos.print("VOLKIT: cannot search " + root + "PACKAGES: " + dosrt::errorText(search->error()) + ".\r\n");
      return kExitWriteFailed;
    }
  // A draft was stopped before any file of its package was made.
  for (const std::string& name : *drafts) {
    std::string draft = recordPath(root, name, Record::Draft);
    if (dosrt::Status gone = dos.remove(draft); !gone) {
      dos.print("VOLKIT: cannot remove " + draft + ": " + dosrt::errorText(gone.error()) + ".\r\n");
      return kExitWriteFailed;
    }
  }
  if (installs->empty() && removals->empty()) return kExitDone;
  auto owners = readOwners(dos, root);
  if (!owners) {
    dos.print("VOLKIT: " + owners.error() + ".\r\n");
    return kExitWriteFailed;
  }

  for (const std::string& name : *installs) {
    std::string journal = recordPath(root, name, Record::Installing);
    auto files = readRecord(dos, journal);
    if (!files) return recordFault(dos, files.error());
    dos.print("Taking back the install of " + name + " that was stopped\r\n");
    // Every file that no list names: what the install wrote, as the files were not there
    // before it.
    Deleted deleted = deletePackageFiles(dos, root, *files, *owners, "", false);
    if (!deleted.complete || !dos.remove(journal)) {
      dos.print("VOLKIT: the install of " + name + " that was stopped is not taken back completely; " + journal +
                " records what is left.\r\n");
      return kExitWriteFailed;
    }
    dos.print(name + " is not installed: " + std::to_string(deleted.files) +
              (deleted.files == 1 ? " file taken back.\r\n" : " files taken back.\r\n"));
    finished.insert(name);
  }
  for (const std::string& name : *removals) {
    auto files = readRecord(dos, recordPath(root, name, Record::Removing));
    if (!files) return recordFault(dos, files.error());
    dos.print("Finishing the removal of " + name + " that was stopped\r\n");
    if (int code = finishRemoval(dos, root, name, *files, *owners, ""); code != kExitDone) return code;
    finished.insert(name);
  }
  return kExitDone;
}

}  // namespace pc::volkit
