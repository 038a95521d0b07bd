#include "database/data_file_names.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/text_case.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> folder_names;
bool folder_listed = false;
bool listing_failed = false;
int listing_error = 0;

bool same_without_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::string::size_type i = 0; i < a.size(); ++i)
        if (upper_case_letter(a[i]) != upper_case_letter(b[i]))
            return false;
    return true;
}

} // namespace

const std::vector<std::string>& current_folder_names()
{
    if (!folder_listed) {
        listing_failed = !platform.list_directory(".", &folder_names);
        listing_error = errno;
        // A part of a listing is no listing: a name it lacks may still exist.
        if (listing_failed)
            folder_names.clear();
        std::sort(folder_names.begin(), folder_names.end());
        folder_listed = true;
    }
    return folder_names;
}

bool folder_listing_failed()
{
    current_folder_names();
    errno = listing_error;
    return listing_failed;
}

void forget_folder_listing()
{
    folder_names.clear();
    folder_listed = false;
    listing_failed = false;
}

std::string find_data_file(const char* lower_case_name)
{
    std::string lower_name = lower_case_name;
    std::string upper_name = upper_cased(lower_name);

    const std::vector<std::string>& names = current_folder_names();
    if (std::binary_search(names.begin(), names.end(), lower_name))
        return lower_name;
    if (std::binary_search(names.begin(), names.end(), upper_name))
        return upper_name;
    for (const std::string& name : names)
        if (same_without_case(name, lower_name))
            return name;
    return lower_name;
}
