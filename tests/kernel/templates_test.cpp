// Vertex variables and the templates that lay out vertex records.
#include "geometry_fixture.h"

namespace {

// Checks how a list of variable identifiers becomes the layout of a vertex record, how bad lists
// are refused, and how new variables are declared. Apart from the refusal test, the tests lay out
// records through Make, which gathers the call's outputs in a Made so that result, declarations,
// offsets and format can be compared together. The refusal test calls the creation function
// directly and then compares the collected messages. In these layouts P has a fixed place in the
// header, and the other variables follow it in the order asked for.
class Templates : public GeometryTest {};

struct Made {
    int result;
    LwVertexTemplate* format = nullptr;
    LwVertexVariable* declarations[kLwMaxTemplateIdentifiers] = {};
    int offsets[kLwMaxTemplateIdentifiers] = {};
};

// Lays out the given identifiers and returns the outputs together. The value output starts at -1
// and must come back as 0, so a call that leaves it unwritten fails here.
Made Make(std::initializer_list<int> ids) {
    Made m;
    std::vector<int> v(ids);
    int value = -1;
    m.result = LwMakeVertexTemplate(static_cast<int>(v.size()), v.data(), &value, m.declarations,
                                    m.offsets, &m.format);
    EXPECT_EQ(value, 0);
    return m;
}

TEST_F(Templates, PositionAloneMakesTheBareRecord) {
    Made m = Make({kLwVarP});
    ASSERT_EQ(m.result, kLwTemplateMade);
    EXPECT_EQ(m.format->entryCount, 0);
    // P lies inside the 32-byte header, at offset 4, so P alone adds no entry and no bytes.
    EXPECT_EQ(m.format->pool->element_size, 32);
    for (int offset : {m.format->offsetN, m.format->offsetCs, m.format->offsetTs, m.format->offsetSt,
                       m.format->offsetUv, m.format->offsetDerivatives, m.format->offsetDudv})
        EXPECT_EQ(offset, -1);
    EXPECT_EQ(m.offsets[0], 4);
}

TEST_F(Templates, VariablesFollowTheHeaderInTheCallersOrder) {
    Made m = Make({kLwVarN, kLwVarP, kLwVarSt});
    ASSERT_EQ(m.result, kLwTemplateMade);
    EXPECT_EQ(m.declarations[0]->identifier, kLwVarN);
    EXPECT_EQ(m.offsets[0], 32);
    EXPECT_EQ(m.declarations[1]->identifier, kLwVarP);
    EXPECT_EQ(m.offsets[1], 4);
    EXPECT_EQ(m.declarations[2]->identifier, kLwVarSt);
    // N takes 12 bytes from 32, so St starts at 44; its 8 bytes end the record at 52.
    EXPECT_EQ(m.offsets[2], 44);
    EXPECT_EQ(m.format->offsetN, 32);
    EXPECT_EQ(m.format->offsetSt, 44);
    EXPECT_EQ(m.format->offsetCs, -1);
    EXPECT_GE(m.format->pool->element_size, 52);  // 52 bytes, as the free list rounds them

    EXPECT_EQ(Make({kLwVarN, kLwVarP, kLwVarSt}).format, m.format) << "equal layouts share";
    // The same variables in another order are another layout: St takes 32 to 40, and N follows at
    // 40.
    Made other = Make({kLwVarSt, kLwVarP, kLwVarN});
    EXPECT_NE(other.format, m.format);
    EXPECT_EQ(other.format->offsetSt, 32);
    EXPECT_EQ(other.format->offsetN, 40);
}

TEST_F(Templates, FailuresAreReportedByKind) {
    LwVertexTemplate* format;
    LwVertexVariable* declarations[kLwMaxTemplateIdentifiers];
    int offsets[kLwMaxTemplateIdentifiers], value;
    // P and ten more.
    const int many[11] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3};
    EXPECT_EQ(LwCreateVertexTemplate(11, many, &value, declarations, offsets, &format), 0);
    // Ten besides P are too many even before P is missed.
    const int ten[10] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3};
    EXPECT_EQ(LwCreateVertexTemplate(10, ten, &value, declarations, offsets, &format), 0);
    const int undeclared[2] = {0, 8};
    EXPECT_EQ(LwCreateVertexTemplate(2, undeclared, &value, declarations, offsets, &format), 0);
    // A missing P is told by the result alone, so the four refusals leave only three messages
    // below.
    const int no_position[2] = {1, 4};
    EXPECT_EQ(LwCreateVertexTemplate(2, no_position, &value, declarations, offsets, &format), 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "too may variables during parameter template creation",
                              "too may variables during parameter template creation",
                              "encountered undefined token type during parameter template creation"}));
    // Nine besides P still fit.
    const int nine[10] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2};
    // Identifiers 1 and 2 occur twice here, so repeats are accepted and count towards the limit.
    EXPECT_EQ(LwCreateVertexTemplate(10, nine, &value, declarations, offsets, &format), 1);
}

TEST_F(Templates, DeclaredVariablesGetConsecutiveIdentifiers) {
    EXPECT_EQ(LwDeclareVertexVariable(4, 1), -1);
    EXPECT_EQ(LwDeclareVertexVariable(0, 0), -1);
    const int first = LwDeclareVertexVariable(0, 3);
    const int second = LwDeclareVertexVariable(2, 1);
    EXPECT_GE(first, 100);
    EXPECT_EQ(second, first + 1);
    // Three elements of 4 bytes each.
    EXPECT_EQ(LwVertexVariableSize(LwFindVertexVariable(first)), 12);
    EXPECT_EQ(LwFindVertexVariable(first)->name, nullptr);

    LwVertexVariable* derivatives = LwFindVertexVariableByName("dPdu_dPdv");
    ASSERT_NE(derivatives, nullptr);
    EXPECT_EQ(derivatives->identifier, kLwVarDerivatives);
    EXPECT_EQ(LwVertexVariableSize(derivatives), 24);
    EXPECT_EQ(LwFindVertexVariableByName("ST"), nullptr) << "case counts";

    // A declared variable lays out like a built-in, without a built-in slot.
    Made m = Make({kLwVarP, first});
    ASSERT_EQ(m.result, kLwTemplateMade);
    EXPECT_EQ(m.offsets[1], 32);
    EXPECT_EQ(m.format->offsetSt, -1);
}

}  // namespace
