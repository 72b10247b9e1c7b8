// Ends one expansion of settings_catalogue.def: include it after the .def so
// the next expansion can define the SV_ macros again. No include guard on
// purpose.
#undef SV_SECTION_BEGIN
#undef SV_SECTION_END
#undef SV_BOOL
#undef SV_INT
#undef SV_REAL
#undef SV_TEXT
#undef SV_VEC
#undef SV_KEYWORD
#undef SV_BOOL_FROM
#undef SV_REAL_FROM
#undef SV_NOZZLES
