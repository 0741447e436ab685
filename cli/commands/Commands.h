#pragma once
// The function of each command, one file each beside this one; its row in cli/CliCommands.cpp
// says what it takes. Each returns the exit status (CommandSupport.h).

class TCliArguments;

int RunNew(const TCliArguments& arguments);
int RunInfo(const TCliArguments& arguments);
int RunExport(const TCliArguments& arguments);
int RunImport(const TCliArguments& arguments);
int RunCheck(const TCliArguments& arguments);
int RunFind(const TCliArguments& arguments);
int RunShow(const TCliArguments& arguments);
int RunSet(const TCliArguments& arguments);
int RunErase(const TCliArguments& arguments);
int RunCompact(const TCliArguments& arguments);
int RunHelp(const TCliArguments& arguments);
int RunBackup(const TCliArguments& arguments);
int RunVerify(const TCliArguments& arguments);
