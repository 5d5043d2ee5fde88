export { default } from "../projects/ProjectsPage";
