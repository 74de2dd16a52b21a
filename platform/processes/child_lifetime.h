// Whether the programs a process starts end with it. A host that starts
// programs on the user's behalf (the Today screen) ties them to itself, so
// that none is left running when it goes, however it goes; the children of
// other programs run on by themselves, as on the device (the refresh tool
// that a setup library starts outlives the installer's helper that ran it).
#pragma once

namespace ce::processes {

// Applies to the programs started after the call; false by default.
void SetChildrenEndWithThisProcess(bool end);
bool ChildrenEndWithThisProcess();

} // namespace ce::processes
