#include "install/release_tag.h"

std::wstring LatestReleaseTag() {
    return {};
}
