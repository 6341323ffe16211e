# The public headers: what a host compiles against. Installed under include/celloria/ with their folders; every
# other header (test hooks such as host/util/RecordingSink.h, helpers used inside one subsystem) stays in the tree.
# A header listed here may include only headers listed here (checked when configuring).
set(CELLORIA_PUBLIC_HEADERS
  celloria/Export.h
  celloria/calculators/MakeGenericGridPropertyAlg.h celloria/calculators/MakePropertyAlg.h
  celloria/calculators/MakePropertyAlg_ValueAssignBetweenSurfaces.h celloria/calculators/MakePropertyAlg_ValueDepth.h
  celloria/calculators/MakePropertyAlg_ValueFaults.h celloria/calculators/MakePropertyAlg_ValueGridDivided.h
  celloria/calculators/MakePropertyAlg_ValueCellsCutBySurface.h celloria/calculators/MakePropertyAlg_ValueObject.h
  celloria/calculators/MakePropertyAlg_ValueCellAngle.h celloria/calculators/MakePropertyAlg_ValueCellHeight.h
  celloria/calculators/MakePropertyAlg_ValueConnectedVolumes.h celloria/calculators/MakePropertyAlg_ValueDistanceToObject.h
  celloria/calculators/PivotTree.h
  celloria/calculators/MakePropertyAlg_ValueConstant.h celloria/calculators/MakePropertyAlg_ValueContact.h
  celloria/calculators/MakePropertyAlg_ValueInsideOut.h celloria/calculators/MakePropertyAlg_ValueNormal.h
  celloria/calculators/MakePropertyAlg_ValueRandom.h celloria/calculators/MakePropertyAlg_ValueSegments.h
  celloria/calculators/MakePropertyAlg_ValueVolume.h celloria/calculators/MakePropertyAlg_ValueWellIndex.h
  celloria/calculators/MakePropertyAlg_ValueWellRegion.h celloria/calculators/MakePropertyAlg_ValueZones.h
  celloria/calculators/MakePropertyStyle.h celloria/calculators/PropertyMethods.h
  celloria/calculators/SinglePropertyStyle.h celloria/calculators/TagSearch.h
  celloria/dataanalysis/ArchiveRecords.h celloria/dataanalysis/DAVariogramAlg.h
  celloria/dataanalysis/DAVariogramAlgWells.h celloria/dataanalysis/DAVariogramSearchBody.h
  celloria/dataanalysis/DT2D3DTrend.h celloria/dataanalysis/DTAlongVector.h celloria/dataanalysis/DTCoxBox.h
  celloria/dataanalysis/DTInputTruncation.h celloria/dataanalysis/DTLogarithmic.h
  celloria/dataanalysis/DTNormalScore.h celloria/dataanalysis/DTOutputTruncation.h
  celloria/dataanalysis/DTProperty.h celloria/dataanalysis/DTScaleShift.h celloria/dataanalysis/DTSurface.h
  celloria/dataanalysis/DanAttrProbability.h celloria/dataanalysis/DanFaciesProportion.h
  celloria/dataanalysis/DanFaciesThickness.h celloria/dataanalysis/DanTransformations.h
  celloria/dataanalysis/DanVariogram.h celloria/dataanalysis/DanZoneStyle.h celloria/dataanalysis/DanZoneStyles.h
  celloria/dataanalysis/DataAnalysisStyle.h celloria/dataanalysis/DataTransformation.h
  celloria/dataanalysis/DataTransformations.h celloria/dataanalysis/HeldLink.h
  celloria/dataanalysis/PointSearchSettings.h celloria/dataanalysis/ThreadDataTransformations.h
  celloria/dataanalysis/TruncationLimits.h celloria/dataanalysis/VariogramAlg.h
  celloria/dataanalysis/VariogramStyle.h
  celloria/facies/AdaptiveChannel.h celloria/facies/DistValue.h celloria/facies/FaciesBodyStyle.h
  celloria/facies/FaciesHelper.h celloria/facies/FaciesIntervals.h celloria/facies/FaciesObjectAlg.h
  celloria/facies/FaciesStatus.h
  celloria/geostat/GeoEASKit.h celloria/geostat/GsLibStrings.h celloria/geostat/Ik3DAlg.h celloria/geostat/Kt3DAlg.h
  celloria/geostat/SgSimAlg.h celloria/geostat/SiSimAlg.h
  celloria/modelling/ArchiveValues.h celloria/modelling/BVTransformer3D.h celloria/modelling/BasePropModAlg.h
  celloria/modelling/Cell3Info.h celloria/modelling/DsAssign.h celloria/modelling/DsEstimation3.h
  celloria/modelling/DsExpert.h celloria/modelling/DsFacies.h celloria/modelling/DsFraction.h
  celloria/modelling/DsKriging.h celloria/modelling/DsMPFacies.h celloria/modelling/DsObject.h
  celloria/modelling/DsStatistics.h celloria/modelling/DsTgsimFacies.h celloria/modelling/DsTgsimGeometry.h
  celloria/modelling/DsTrend.h celloria/modelling/DsUser.h celloria/modelling/FunctionTransformer3D.h
  celloria/modelling/Interpolate3Style.h celloria/modelling/Interpolate3Styles.h celloria/modelling/LogTransform3D.h
  celloria/modelling/MainPropModAlg.h celloria/modelling/ModelingStyle.h celloria/modelling/NormalTransformer3D.h
  celloria/modelling/ProbabilityTrend.h celloria/modelling/PropAssignAlg.h celloria/modelling/PropInterpAlg.h
  celloria/modelling/PropertyTransformer3D.h celloria/modelling/ShiftScaleTransformer3D.h
  celloria/modelling/SurfaceTransformer3D.h celloria/modelling/Transformer3D.h
  celloria/patches/EarCutTriangulation.h celloria/patches/FaultPatch.h celloria/patches/FaultPatches.h
  celloria/patches/PatchBase.h celloria/patches/PatchesBase.h celloria/patches/SurfacePatches.h
  celloria/properties/AverageProperty.h celloria/properties/CellBasedProperty.h celloria/properties/CellValues.h
  celloria/properties/CompositeDefinitionStyle.h celloria/properties/CompositeDefinitionStyles.h
  celloria/properties/ConstProperty.h celloria/properties/DATransformedProperty.h
  celloria/properties/DiscreteVector.h celloria/properties/DynamicHugeVector.h celloria/properties/FaultProperty.h
  celloria/properties/FaultsProperty.h celloria/properties/FloatProperty.h celloria/properties/GridDividedProperty.h
  celloria/properties/HugeVector.h celloria/properties/IntProperty.h celloria/properties/LazyPropertyBuffer.h
  celloria/properties/LocalInheritedProperty.h celloria/properties/PropEnums.h celloria/properties/Property.h
  celloria/properties/PropertyBinaryOp.h celloria/properties/PropertyCellIntepolator.h
  celloria/properties/PropertyFilter.h celloria/properties/PropertyFilterStyle.h
  celloria/properties/PropertySurface.h celloria/properties/PropertyUnaryOp.h celloria/properties/SimFloatProperty.h
  celloria/properties/SimIntProperty.h celloria/properties/SimProperty.h celloria/properties/SimValueArray.h
  celloria/properties/SimboxLVACorrection.h celloria/properties/SurfaceTrendProperty.h
  celloria/properties/SurfaceTrendPropertyOptimized.h celloria/properties/ThreadPropertyFilter.h
  celloria/properties/UserPropertyStyle.h celloria/properties/VerticalTrendProperty.h
  celloria/properties/VirtualFloatProperty.h celloria/properties/VirtualProperty.h
  celloria/tensorupscaling/SegmentPivotTree.h
  celloria/tensorupscaling/TensorUpscalerPsk.h
  celloria/upscaling/CellSamplingAlgorithm.h celloria/upscaling/CellsWithoutVolume.h
  celloria/upscaling/CoarseCellsWithoutTensor.h
  celloria/upscaling/DirectionalAveragingAlgorithm.h
  celloria/upscaling/IAverager.h celloria/upscaling/NewIntersectionAlg.h
  celloria/upscaling/FlowSimAlgorithm.h celloria/upscaling/PressureSolverDiagonalTensor.h
  celloria/upscaling/PressureSolverFullTensor.h celloria/upscaling/PressureSolverPsk.h
  celloria/upscaling/PressureSolverTensor.h
  celloria/upscaling/PropertyAveragingAlgorithm.h celloria/upscaling/PropertyUpscalingAlgorithm.h
  celloria/upscaling/PropertyUpscalingCoordinator.h celloria/upscaling/PropertyUpscalingStyle.h
  celloria/upscaling/ScaleUpFracPropStyle.h celloria/upscaling/ScaleUpMultiPropStyle.h
  celloria/upscaling/ScaleUpPropAlg.h celloria/upscaling/ScaleUpPropStyle.h
  celloria/upscaling/VolumeContributionCalculator.h
  celloria/volumetrics/VolumeCalcSingleStyle.h celloria/volumetrics/VolumeCalcStyle.h
  celloria/volumetrics/VolumeSettingAccessors.h
  celloria/welldata/LogInCell.h celloria/welldata/LogInCellItr.h celloria/welldata/LogInCells.h
  celloria/welldata/LogsInCells.h celloria/welldata/ScaleUpLogAlg.h celloria/welldata/ScaleUpLogStyle.h
  celloria/welldata/UpscaledCell.h celloria/welldata/WellInCells.h
  host/base/AttrManager.h host/base/DataLocator.h host/base/Factory.h host/base/IAttributeContainer.h
  host/base/Identifyable.h host/base/MemorySaver.h host/base/MemorySavers.h host/base/NumberFilterStyle.h
  host/base/Numbers.h host/base/PtrVector.h host/base/Shared.h host/base/SharedPtr.h host/base/Storable.h
  host/base/Style.h host/base/UserDataContainer.h host/base/Variable.h host/base/Variables.h
  host/geometry/Angle.h host/geometry/Cell3.h host/geometry/Compass.h host/geometry/DataWindow1.h
  host/geometry/GeoEnums.h host/geometry/GeometryAlgos2.h host/geometry/Grid3.h host/geometry/Index2.h
  host/geometry/Index3.h host/geometry/Index3Archive.h host/geometry/Index3Vector.h host/geometry/Interpolator2.h
  host/geometry/Line3.h host/geometry/Plane3.h host/geometry/RotationMatrix.h host/geometry/Span3.h
  host/geometry/TinyIndices.h host/geometry/Triangle3.h host/geometry/Vertex2.h host/geometry/Vertex2Archive.h
  host/geometry/Vertex3.h host/geometry/Windex3.h host/geometry/Window1.h host/geometry/Window2.h
  host/geometry/Window3.h host/geometry/Window3Archive.h
  host/geostat/GeostatEngine.h host/geostat/GsLibParams.h host/geostat/IBaseData.h host/geostat/IGridData.h
  host/geostat/IPointData.h host/geostat/VariogramFinder.h
  host/grid2d/AllNodeItr.h host/grid2d/DefGrid2.h host/grid2d/DsDistribution.h host/grid2d/DsEstimation.h
  host/grid2d/DsSeed.h host/grid2d/DsVariogram.h host/grid2d/Grid2.h host/grid2d/InterpolateStyle.h
  host/grid2d/NodeValueGrid2.h host/grid2d/PointValGrid2.h host/grid2d/PosGrid2.h host/grid2d/RegValGrid2.h
  host/grid2d/SortPosGrid2.h host/grid2d/ValGrid2.h
  host/grid3d/DefGrid3.h host/grid3d/Grid3IndexMap.h host/grid3d/MyRegGrid3.h host/grid3d/ResamplingStyle.h
  host/math/Averager.h host/math/BrentsMethod.h host/math/CodeStatistics.h host/math/CorrelationDesc.h
  host/math/Curve1DegFit.h host/math/HistogramDesc.h host/math/IFunction2.h host/math/MathEnums.h
  host/math/MathFunctions.h host/math/MinMax.h host/math/Random.h host/math/Round.h
  host/math/SolutionOfNonlinearEquationsBase.h host/math/StatDesc.h host/math/StatsLib.h host/math/Undef.h
  host/math/Units.h host/math/Matrix3x3.h
  host/pillargrid/ContactGrid.h host/pillargrid/CornerPointFile.h host/pillargrid/CornerPointIndex.h
  host/pillargrid/CornerPointKeywords.h
  host/pillargrid/Pillar.h host/pillargrid/PillarGrid2.h host/pillargrid/PillarGridChangedDesc.h
  host/pillargrid/PolygonInCell.h host/pillargrid/PolygonInCells.h host/pillargrid/PolylineCutter.h
  host/pillargrid/RegZoneGrids.h host/pillargrid/SegmentGrid2.h host/pillargrid/ZoneMappingStyle.h
  host/shapes/CrossPlot.h host/shapes/Distribution2.h host/shapes/Function2.h host/shapes/NumericDistribution2.h
  host/shapes/Oper.h host/shapes/Points2.h host/shapes/Points3.h host/shapes/Polygon3.h host/shapes/Polygons3.h
  host/shapes/Shape.h host/shapes/SortedPoints3.h host/shapes/Surface.h
  host/simgrid/ISimCellGeomQuery.h host/simgrid/ISimDomain.h host/simgrid/ISimParentQuery.h
  host/simgrid/ISimPropQuery.h host/simgrid/SimPtr.h
  host/util/AdaptiveProgressScope.h host/util/AllocationGuard.h host/util/ApplicationFolder.h
  host/util/AssignChanged.h host/util/BaseVector.h host/util/Bools.h host/util/ByteBool.h host/util/Color.h
  host/util/Files.h host/util/FlowBoundaryType.h
  host/util/GlobalInterpType.h host/util/KidTag.h host/util/KidTagMapper.h host/util/LockFileHelper.h
  host/util/Messages.h host/util/NewerVersionException.h host/util/NumberText.h host/util/Path.h host/util/Ranges.h
  host/util/SerializeBuffer.h host/util/Str.h host/util/StrParse.h host/util/Tags.h host/util/Time.h
  host/util/TypeVectors.h host/util/UniqueTag.h host/util/UniqueTagMap.h host/util/Vectors.h host/util/WordFinder.h
  host/wells/IntWellLog.h host/wells/VelocityModel.h host/wells/WellEnums.h host/wells/WellLog.h
  host/wells/WellTrace3.h
  platform/mfc/CArchive.h platform/mfc/CCriticalSection.h platform/mfc/CException.h platform/mfc/CFile.h
  platform/mfc/CObject.h platform/mfc/CStdioMemFile.h platform/mfc/CString.h platform/mfc/MfcTypes.h
)
