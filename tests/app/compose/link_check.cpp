// Links one layer's library alone: a symbol it takes from a library its link line does not
// name fails this program's link. LINK_CHECK_ENTRY names what pulls the library's code in.
#include LINK_CHECK_HEADER

int main() {
    // Volatile, so the compiler keeps the reference and the linker must resolve it.
    static auto volatile entry = &LINK_CHECK_ENTRY;
    return entry == nullptr ? 1 : 0;
}
