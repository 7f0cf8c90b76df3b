// A page that names its own string id instead of taking it from its header.
constexpr UINT IDS_PAGE_TITLE = 65007;
