// Stands in for a Firebird 3 client (fbclient.dll) in the loader's tests; no Windows build of the real
// client can be had on the machine that builds the program. Its "master interface" is an address inside
// the DLL, so a test tells from the address which copy of the DLL was loaded.
namespace {
int master_mark = 0;
}

extern "C" __declspec(dllexport) void* fb_get_master_interface() { return &master_mark; }
