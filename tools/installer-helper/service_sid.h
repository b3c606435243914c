// The service's own SID, NT SERVICE\Vigilato: S-1-5-80 and the SHA-1 digest of the service's name in
// capitals (UTF-16LE) as five sub-authorities, as Windows makes it. Computed here rather than looked up:
// Windows knows the name only once the service exists, and the installer sets the program folder's
// rights before it registers the service.
#pragma once

#include <string>
#include <vector>

// The SID's bytes, empty when the digest could not be made.
std::vector<unsigned char> ServiceSid(const std::wstring& service_name);
// The SID as text, "S-1-5-80-...", empty when it could not be made.
std::wstring ServiceSidText(const std::wstring& service_name);
