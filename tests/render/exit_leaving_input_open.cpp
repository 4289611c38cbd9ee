// A Windows program that is no encoder: it exits at once, but first starts a copy of itself that
// inherits its standard input and holds it without reading, as the services that Wine starts in
// a new session do with the handles of the program that started them. The input's other end
// then sees no reset when the program ends. The copy lets go once the process whose id is the
// argument (the test) has ended, or after a minute.
//   exit_leaving_input_open PID
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"--hold") == 0) {
    const HANDLE test = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    if (test) WaitForSingleObject(test, 60000);
    return 0;
  }
  if (argc != 2) return 2;
  wchar_t commandLine[MAX_PATH + 48];
  std::swprintf(commandLine, sizeof commandLine / sizeof *commandLine, L"\"%ls\" --hold %ls", argv[0], argv[1]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  return 0;
}
