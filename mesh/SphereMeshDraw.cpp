// The fixed-function drawing, apart from the geometry: a browser's WebGL2 has none
// of these calls.
#include "SphereMesh.h"

#include <GL/gl.h>

void SphereMesh::draw() const {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    const float* vertices = interleaved.data();
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    glNormalPointer(GL_FLOAT, stride, vertices + 3);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices + 6);

    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleIndices.size()), GL_UNSIGNED_INT,
                   triangleIndices.data());

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void SphereMesh::drawWireframe(const float* lineColor) const {
    glColor4fv(lineColor);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, lineColor);

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glDrawElements(GL_LINES, static_cast<GLsizei>(wireframeIndices.size()), GL_UNSIGNED_INT,
                   wireframeIndices.data());
    glDisableClientState(GL_VERTEX_ARRAY);

    // Switched back on regardless of what the caller had: surfaces are drawn lit and textured.
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
}

void SphereMesh::drawWithWireframe(const float* lineColor) const {
    // Pushing the filled triangles back lets the lines win the depth test on their own surface.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    draw();
    glDisable(GL_POLYGON_OFFSET_FILL);

    drawWireframe(lineColor);
}
