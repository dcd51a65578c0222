// Keeps norva_core a valid library while its folders are empty.
namespace norva { int core_library_anchor = 0; }
