// The consumer's own header of the same name, earlier on its include path than the library's.
#error "a consumer's own elements/rect_element.hpp was included in place of the library's"
