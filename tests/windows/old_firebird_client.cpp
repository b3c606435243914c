// Stands in for a Firebird client older than 3.0 (fbclient.dll of 2.5): it exports the classic entry
// points but not fb_get_master_interface. The loader must pass it over with a clear word.
extern "C" __declspec(dllexport) long isc_attach_database() { return 0; }
