#include "AccessList.h"

#include <sddl.h>

namespace vcl {

AccessList::AccessList(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw,
                                                              nullptr)) {
        error_ = GetLastError();
        return;
    }
    descriptor_.reset(raw);
    attributes_ = {sizeof attributes_, raw, FALSE};
}

} // namespace vcl
