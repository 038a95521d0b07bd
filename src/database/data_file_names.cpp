/*
 * Finds data files by searching a folder's listing rather than trying each spelling on disk.
 * folder_names() fills one shared listing, which the name lookup and the failure check both read,
 * so a file made after it was taken stays unseen until the listing is dropped.
 */
#include "database/data_file_names.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "text/text_case.h"
#include "platform/platform.h"

namespace {

// The one folder listed, kept until forget_folder_listing() or a look at another.
struct FolderListing {
    std::vector<std::string> names;  // sorted; empty when the listing failed
    std::string folder;
    bool listed = false;
    bool failed = false;
    int error = 0;  // errno of the listing
};

FolderListing listing;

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

const std::vector<std::string>& folder_names(const std::string& folder)
{
    // `listed` tells a kept listing of "" from none at all, as `folder` starts out "" too.
    if (!listing.listed || folder != listing.folder) {
        listing.failed = !platform.list_directory(folder.empty() ? "." : folder.c_str(), &listing.names);
        // Taken before clearing and sorting can disturb errno, and kept because a later call
        // answers from the listing without touching the folder.
        listing.error = errno;
        // A part of a listing is no listing: a name it lacks may still exist.
        if (listing.failed)
            listing.names.clear();
        std::sort(listing.names.begin(), listing.names.end());
        listing.folder = folder;
        listing.listed = true;
    }
    return listing.names;
}

bool folder_listing_failed(const std::string& folder)
{
    folder_names(folder);
    errno = listing.error;
    return listing.failed;
}

void forget_folder_listing()
{
    listing = FolderListing{};
}

std::string data_file_name(const std::string& folder, const char* lower_case_name)
{
    std::string lower_name = lower_case_name;
    std::string upper_name = upper_cased(lower_name);

    const std::vector<std::string>& names = folder_names(folder);
    if (std::binary_search(names.begin(), names.end(), lower_name))
        return lower_name;
    if (std::binary_search(names.begin(), names.end(), upper_name))
        return upper_name;
    // With "NODES.Bin" and "Nodes.bin" present, "NODES.Bin" is met first, as 'O' sorts before 'o'.
    // A failed listing is empty, so it falls through to the lower-case name.
    for (const std::string& name : names)
        if (same_without_case(name, lower_name))
            return name;
    return lower_name;
}

std::string find_data_file(const std::string& folder, const char* lower_case_name)
{
    return path_in(folder, data_file_name(folder, lower_case_name));
}
